'use strict';
// The test run hides every built-in newer than the lowest supported Node.js, so that a test that
// needs one fails on any machine, not only on Debian 12's Node.
const test = require('node:test');
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const path = require('node:path');

const RESTRICT = path.join(__dirname, '..', 'lowest-node', 'restrict.cjs');
const builtins = require('../lowest-node/builtins.json');
const packageJson = require('../package.json');

function runRestricted(source) {
    return spawnSync(process.execPath, ['--require', RESTRICT, '-e', source], {encoding: 'utf8'});
}

test('package.json names the Node.js the built-in list was recorded with', () => {
    assert.equal(packageJson.engines.node, `>=${builtins.node.split('.')[0]}`);
});

test('under the lowest Node, newer built-ins fail and older ones work', () => {
    const cases = [
        ['"a".isWellFormed()', false],
        ['[2, 1].toSorted()', false],
        ['Object.groupBy([1], (x) => x)', false],
        ['new Set([1]).union(new Set([2]))', false],
        ['[1, 2].values().map((x) => x)', false],
        ['[1, 2].at(-1); structuredClone({a: 1}); [1].findLast(Boolean); Object.hasOwn({}, "a")', true],
    ];
    for (const [source, works] of cases) {
        const run = runRestricted(source);
        assert.equal(run.status === 0, works, `${source}: ${run.stderr}`);
    }
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');

test('the example game ships the bridge script unchanged', () => {
    const canonical = fs.readFileSync(path.join(root, 'js', 'marlet.js'));
    const copy = fs.readFileSync(path.join(root, 'examples', 'game', 'www', 'marlet.js'));
    assert.ok(
        copy.equals(canonical),
        'examples/game/www/marlet.js differs from js/marlet.js: copy it again with ' +
            'cp js/marlet.js examples/game/www/marlet.js');
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answer, tick} = require('./service_page');
const statusBar = require('../../services/status_bar.js');

test('listeners share one _ready callback: visibility and taps reach the right ones', async () => {
    const page = servicePage();
    const seen = [];
    const stopVisibility =
        statusBar.onVisibilityChange((visible) => seen.push(['visible', visible]));
    const {id, service, action} = lastCommand(page);
    assert.deepEqual([service, action], ['StatusBar', '_ready']);
    statusBar.onTap(() => seen.push(['tap']));
    assert.equal(page.posts.length, 1, 'one registration for every listener');

    answer(page, id, 1, true, true);
    answer(page, id, 1, {type: 'tap'}, true);
    answer(page, id, 1, false, true);
    await tick();
    stopVisibility();
    answer(page, id, 1, true, true);
    answer(page, id, 1, {type: 'tap'}, true);
    await tick();
    assert.deepEqual(seen, [['visible', true], ['tap'], ['visible', false], ['tap']]);
    assert.throws(() => statusBar.onTap('not a function'), TypeError);
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answer, tick} = require('./service_page');
const statusBar = require('../../services/status_bar.js');

test('a visibility listener added after the first event hears the current value', async () => {
    const page = servicePage();
    statusBar.onTap(() => {});
    const {id} = lastCommand(page);
    answer(page, id, 1, true, true);
    answer(page, id, 1, false, true);
    await tick();

    const seen = [];
    statusBar.onVisibilityChange((visible) => seen.push(visible));
    assert.deepEqual(seen, [], 'not during the call');
    await tick();
    assert.deepEqual(seen, [false]);
    answer(page, id, 1, true, true);
    await tick();
    assert.deepEqual(seen, [false, true]);

    // Removed before its turn: it hears nothing.
    const late = [];
    statusBar.onVisibilityChange((visible) => late.push(visible))();
    await tick();
    assert.deepEqual(late, []);
    assert.equal(page.posts.length, 1, 'still the one _ready');
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answerLast} = require('./service_page');
const orientation = require('../../services/orientation.js');

test('lock sends the mask of the orientations named; unlock sends 15', async () => {
    const cases = [
        ['portrait', 1],
        [['portrait-upside-down'], 2],
        [['landscape-left', 'landscape-right'], 12],
        [['portrait', 'landscape-right', 'portrait'], 9],
        [orientation.orientations, 15],
    ];
    for (const [names, mask] of cases) {
        const page = servicePage();
        const locked = orientation.lock(names);
        assert.deepEqual(lastCommand(page).args, [mask], String(names));
        assert.equal(lastCommand(page).action, 'screenOrientation');
        await answerLast(page, 1, null);
        assert.equal(await locked, undefined);
    }
    const page = servicePage();
    const unlocked = orientation.unlock();
    assert.deepEqual(lastCommand(page).args, [15]);
    await answerLast(page, 1, null);
    await unlocked;
});

test(
    'unknown names reject without sending; the plugin refusing rejects with its message',
    async () => {
        const page = servicePage();
        for (const names of ['sideways', [], ['portrait', 'up'], 1]) {
            await assert.rejects(orientation.lock(names), TypeError);
        }
        assert.equal(page.posts.length, 0);
        const locked = orientation.lock('portrait');
        const lockedChecked = assert.rejects(
            locked, (message) => message === 'Error calling to set supported orientations');
        await answerLast(page, 7, 'Error calling to set supported orientations');
        await lockedChecked;
    });

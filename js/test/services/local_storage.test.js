'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answerLast} = require('./service_page');
const localStorage = require('../../services/local_storage.js');

test('backup and restore resolve with the first answer, or reject with the failure', async () => {
    for (const action of ['backup', 'restore']) {
        const page = servicePage();
        const done = localStorage[action]();
        assert.deepEqual(
            lastCommand(page), {...lastCommand(page), service: 'LocalStorage', action, args: []});
        await answerLast(
            page, 1, `${action === 'backup' ? 'Backed up' : 'Restored'}: localStorage`);
        assert.match(await done, /: localStorage$/);

        const failed = localStorage[action]();
        const failedChecked = assert.rejects(failed, /disk full/);
        await answerLast(page, 9, `Error in MLTLocalStorage (localStorage) ${action}: disk full`);
        await failedChecked;
    }
});

test(
    'with nothing to copy (no answer) the promise settles with null after the timeout',
    async () => {
        servicePage();
        assert.equal(await localStorage.backup({timeout: 10}), null);
        await assert.rejects(localStorage.restore({timeout: -1}), TypeError);
    });

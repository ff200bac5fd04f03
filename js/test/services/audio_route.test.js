'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answer, answerLast, tick} = require('./service_page');
const audioRoute = require('../../services/audio_route.js');

test(
    'currentOutputs resolves with the outputs; overrideOutput with nothing or the error',
    async () => {
        const page = servicePage();
        const outputs = audioRoute.currentOutputs();
        assert.deepEqual(
            lastCommand(page),
            {...lastCommand(page), service: 'AudioRoute', action: 'currentOutputs', args: []});
        await answerLast(page, 1, ['headphones']);
        assert.deepEqual(await outputs, ['headphones']);

        const speaker = audioRoute.overrideOutput('speaker');
        assert.deepEqual(lastCommand(page).args, ['speaker']);
        await answerLast(page, 1, null);
        assert.equal(await speaker, undefined);

        const failed = audioRoute.overrideOutput('default');
        const failedChecked = assert.rejects(failed, (message) => message === 'no such port');
        await answerLast(page, 9, 'no such port');
        await failedChecked;
        await assert.rejects(audioRoute.overrideOutput(null), TypeError);
    });

test('route changes reach every listener through one kept callback', async () => {
    const page = servicePage();
    const first = [];
    const second = [];
    const stop = audioRoute.onRouteChange((reason) => first.push(reason));
    audioRoute.onRouteChange((reason) => second.push(reason));
    const {id, action} = lastCommand(page);
    assert.equal(action, 'setRouteChangeCallback');
    answer(page, id, 0, null, true);  // the plugin's "no result, keep the callback"
    answer(page, id, 1, 'new-device-available', true);
    await tick();
    stop();
    answer(page, id, 1, 'override', true);
    await tick();
    assert.deepEqual(first, ['new-device-available']);
    assert.deepEqual(second, ['new-device-available', 'override']);
    assert.equal(page.posts.length, 1);
});

'use strict';

// Without the "marlet" message handler commands wait in the page: a "gap:" navigation tells the
// native side, which then fetches them in one batch.
const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, evaluate, answer} = require('./fake_page');

const FETCH = 'marlet.require(\'marlet/exec\').nativeFetchMessages()';
const evalAndFetch = (body) =>
    'try{marlet.require(\'marlet/exec\').nativeEvalAndFetch(function(){' + body +
    '})}catch(e){console.log(\'exception nativeEvalAndFetch : \'+e);};';

test('a burst of commands is queued in order behind one gap signal', () => {
    const page = makePage({native: false});
    const results = [];
    page.window.marlet.exec((m) => results.push(m), null, 'Device', 'getInfo', []);
    page.window.marlet.exec(null, null, 'StatusBar', 'hide');
    page.window.marlet.exec(null, (m) => results.push(m), 'File', 'read', ['/a', 2]);
    assert.deepEqual(page.document.gapSignals, ['gap://ready']);
    assert.equal(page.document.documentElement.children.length, 1);

    const batch = evaluate(page, FETCH);
    assert.equal(typeof batch, 'string');
    const commands = JSON.parse(batch);
    assert.deepEqual(
        commands.map((c) => c.slice(1)),
        [['Device', 'getInfo', []], ['StatusBar', 'hide', []], ['File', 'read', ['/a', 2]]]);
    assert.equal(commands[1][0], 'INVALID');
    assert.equal(evaluate(page, FETCH), '', 'the fetch empties the queue');

    answer(page, commands[0][0], 1, 'info');
    answer(page, commands[2][0], 6, 1);
    assert.deepEqual(results, ['info', 1]);

    page.window.marlet.exec(null, null, 'StatusBar', 'show');
    assert.equal(page.document.gapSignals.length, 2, 'a new burst signals again');
    assert.equal(page.document.documentElement.children.length, 1, 'the signal frame is reused');

    evaluate(page, FETCH);
    const frame = page.document.documentElement.children.pop();
    frame.parentNode = null;  // the page rebuilt its content
    page.window.marlet.exec(null, null, 'StatusBar', 'hide');
    assert.deepEqual(
        page.document.documentElement.children, [frame], 'a dropped frame is put back');
    assert.equal(page.document.gapSignals.length, 3);
});

test(
    'nativeEvalAndFetch runs the statements, then hands over the queue, even if they throw',
    (t) => {
        const page = makePage({native: false});
        const logged = [];
        t.mock.method(console, 'log', (line) => logged.push(line));
        page.document.addEventListener(
            'resume', () => page.window.marlet.exec(null, null, 'Audio', 'route'));

        const batch = evaluate(page, evalAndFetch('marlet.fireDocumentEvent(\'resume\');'));
        assert.deepEqual(JSON.parse(batch).map((c) => c[2]), ['route']);

        page.window.marlet.exec(null, null, 'Audio', 'mute');
        const afterThrow = evaluate(page, evalAndFetch('throw new Error(\'bad statement\');'));
        assert.deepEqual(JSON.parse(afterThrow).map((c) => c[2]), ['mute']);
        assert.deepEqual(logged, ['exception nativeEvalAndFetch : Error: bad statement']);

        assert.equal(evaluate(page, evalAndFetch('')), '');
    });

test('a command that cannot be written as JSON fails alone and does not spoil the batch', () => {
    const page = makePage({native: false});
    const cyclic = {};
    cyclic.self = cyclic;
    page.window.marlet.exec(null, null, 'Device', 'first', []);
    assert.throws(
        () => page.window.marlet.exec(() => {}, null, 'Device', 'bad', [cyclic]), TypeError);
    page.window.marlet.exec(null, null, 'Device', 'second', []);
    assert.deepEqual(JSON.parse(evaluate(page, FETCH)).map((c) => c[2]), ['first', 'second']);
});

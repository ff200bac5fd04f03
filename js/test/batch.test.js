'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, evaluate, answer, tick} = require('./fake_page');

const FETCH = "marlet.require('marlet/exec').nativeFetchMessages()";

test('the commands of one turn are posted once, as one batch text in issue order', async () => {
    const page = makePage();
    const {marlet} = page.window;
    marlet.exec(null, null, 'Game', 'save', [1]);
    marlet.exec(null, null, 'Game', 'load', [2]);
    assert.equal(page.bodies.length, 0, 'nothing is posted before the turn ends');
    await tick();
    assert.equal(page.bodies.length, 1);
    assert.equal(typeof page.bodies[0], 'string');
    assert.deepEqual(
        JSON.parse(page.bodies[0]),
        [['INVALID', 'Game', 'save', [1]], ['INVALID', 'Game', 'load', [2]]]);

    marlet.exec(null, null, 'Game', 'quit', []);
    await tick();
    assert.equal(page.bodies.length, 2);
    assert.deepEqual(JSON.parse(page.bodies[1]), [['INVALID', 'Game', 'quit', []]]);
});

test('a command issued from inside a callback is posted after it, or rides on a native fetch',
     async () => {
         for (const fetched of [false, true]) {
             const page = makePage();
             const {marlet} = page.window;
             const order = [];
             marlet.exec(() => {
                 order.push('first answered');
                 marlet.exec(null, null, 'Game', 'next', []);
             }, null, 'Game', 'first', []);
             await tick();
             const [[id]] = JSON.parse(page.bodies[0]);
             answer(page, id, 1, 'ok');
             assert.deepEqual(order, ['first answered']);
             if (fetched) {
                 // The native side reads the page's answer to an evaluation: the command is in it.
                 assert.deepEqual(JSON.parse(evaluate(page, FETCH)), [['INVALID', 'Game', 'next', []]]);
                 await tick();
                 assert.equal(page.bodies.length, 1, 'nothing left to post');
             } else {
                 await tick();
                 assert.deepEqual(JSON.parse(page.bodies[1]), [['INVALID', 'Game', 'next', []]]);
             }
         }
     });

test('a refused command sends nothing and leaves the turn\'s other commands in order',
     async () => {
         const page = makePage();
         const {marlet} = page.window;
         marlet.exec(null, null, 'Game', 'a', []);
         assert.throws(() => marlet.exec(null, null, 'Game', 'b', [() => {}]), TypeError);
         marlet.exec(null, null, 'Game', 'c', []);
         await tick();
         assert.deepEqual(
             JSON.parse(page.bodies[0]).map((command) => command[2]), ['a', 'c']);
     });

// A native side that answers each batch with the results of the run it started.
function answeringChannel(page) {
    const replies = [];
    page.window.webkit.messageHandlers.marletBatch = {
        postMessage: (post) => {
            page.bodies.push(post);
            return new Promise((resolve, reject) => replies.push({resolve, reject}));
        },
    };
    return replies;
}

// A post on the answering channel: "DOCUMENT HANDLED BATCH".
function readPost(post) {
    const [, document, handled, batch] = /^(\S+) (\d+) (\[.*\])$/s.exec(post);
    return {document, handled: Number(handled), commands: JSON.parse(batch)};
}

test('on the answering channel the results come back as the answer, in order', async () => {
    const page = makePage();
    const {marlet} = page.window;
    const replies = answeringChannel(page);
    const heard = [];
    marlet.exec((m) => heard.push(['ok', m]), (m, s) => heard.push(['failed', m, s]), 'Game', 'a', []);
    marlet.exec((m) => {
        heard.push(['ok', m]);
        throw new Error('a faulty page callback');
    }, null, 'Game', 'b', []);
    marlet.exec((m) => heard.push(['kept', m]), null, 'Game', 'watch', []);
    await tick();
    assert.equal(page.bodies.length, 1, 'posted on the answering channel only');
    const ids = readPost(page.bodies[0]).commands.map((command) => command[0]);
    replies[0].resolve(JSON.stringify([
        [ids[0], 9, 'bad', 0], [ids[1], 1, {n: [1]}, 0], [ids[2], 1, 'tick', 1],
        [ids[2], 1, {MLTType: 'ArrayBuffer', data: 'AQI='}, 1],
    ]));
    await tick();
    assert.equal(heard.length, 4);
    assert.deepEqual(heard.slice(0, 3), [['failed', 'bad', 9], ['ok', {n: [1]}], ['kept', 'tick']]);
    assert.deepEqual([...new Uint8Array(heard[3][1])], [1, 2], 'binary values as ArrayBuffers');

    // An empty answer (the results come by evaluation) and a refused post change nothing.
    marlet.exec(null, null, 'Game', 'c', []);
    await tick();
    replies[2].resolve('');
    marlet.exec(null, null, 'Game', 'd', []);
    await tick();
    replies[3].reject(new Error('no handler'));
    await tick();
    assert.equal(heard.length, 4);
});

test('each post says how many answers the page has handled, with the commands they issued or alone',
     async () => {
         const page = makePage();
         const {marlet} = page.window;
         const replies = answeringChannel(page);
         marlet.exec(() => marlet.exec(null, null, 'Game', 'next', []), null, 'Game', 'first', []);
         marlet.exec(null, null, 'Game', 'other', []);
         await tick();
         const first = readPost(page.bodies[0]);
         assert.equal(first.handled, 0);
         const [[id]] = first.commands;
         replies[0].resolve(JSON.stringify([[id, 1, 'ok', 0]]));
         await tick();
         // The callback's command carries the count.
         assert.deepEqual(readPost(page.bodies[1]),
                          {document: first.document, handled: 1,
                           commands: [['INVALID', 'Game', 'next', []]]});
         // An answer whose results start no command is told on its own; an empty one is no answer.
         replies[1].resolve('');
         await tick();
         assert.equal(page.bodies.length, 2);
         const again = makePage();
         const otherReplies = answeringChannel(again);
         again.window.marlet.exec(null, null, 'Game', 'x', []);
         await tick();
         assert.notEqual(readPost(again.bodies[0]).document, first.document,
                         'another document has its own token');
         otherReplies[0].resolve(JSON.stringify([['INVALID', 1, 'ok', 0]]));
         await tick();
         assert.deepEqual(readPost(again.bodies[1]),
                          {document: readPost(again.bodies[0]).document, handled: 1, commands: []});
     });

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

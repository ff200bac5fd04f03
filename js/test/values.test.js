'use strict';

// What becomes of each kind of page value on its way to native code, on both transports: plain
// data arrives as JSON would write it (with well-formed text), and what cannot travel is
// refused in the page, naming where it is and what it is, with nothing sent.
const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, evaluate, tick} = require('./fake_page');

const FETCH = 'marlet.require(\'marlet/exec\').nativeFetchMessages()';
// A high surrogate not followed by a low one, or a low one not preceded by a high one.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

// Nested `levels` deep: [[[...[0]...]]].
function nested(levels) {
    let value = 0;
    for (let i = 0; i < levels; i++) value = [value];
    return value;
}

class Player {
    constructor() {
        this.name = 'Ada';
        this.score = 3;
    }
    shout() {}
}

const sharedPart = {
    x: 1
};

// [what, argument as the page passes it, argument as the native side receives it]
const ARRIVES = [
    ['plain text', 'abc', 'abc'],
    ['a surrogate pair', 'a😀b', 'a😀b'],
    ['a lone high surrogate at the end', 'abc\ud83d', 'abc\ufffd'],
    ['an emoji cut in half', '😀😀'.slice(0, 3), '😀\ufffd'],
    ['lone halves in both orders', '\udc00x\ud800\ud800', '\ufffdx\ufffd\ufffd'],
    ['a reversed pair', '\ude00\ud83d', '\ufffd\ufffd'],
    ['NaN', NaN, null],
    ['Infinity', Infinity, null],
    ['-Infinity', -Infinity, null],
    ['-0', -0, 0],
    ['2 ** 64', 2 ** 64, 18446744073709552000],
    ['undefined', undefined, null],
    ['undefined in a list', [undefined, 1], [null, 1]],
    ['a sparse list', [1, , 3], [1, null, 3]],  // eslint-disable-line no-sparse-arrays
    ['undefined members', {a: undefined, b: 1}, {b: 1}],
    ['a Date', new Date(0), '1970-01-01T00:00:00.000Z'],
    ['an invalid Date', new Date(NaN), null],
    ['boxed primitives', [Object(3), Object('s'), Object(false)], [3, 's', false]],
    ['an object with toJSON', {toJSON: () => ({kept: 'custom'})}, {kept: 'custom'}],
    ['a class instance: its own fields', new Player(), {name: 'Ada', score: 3}],
    ['a lone surrogate in a key', {['k\ud800']: 'v\udfff'}, {'k\ufffd': 'v\ufffd'}],
    [
        'a value reached twice, not a cycle', {a: sharedPart, b: [sharedPart]},
        {a: {x: 1}, b: [{x: 1}]}
    ],
    ['an object without a prototype', Object.assign(Object.create(null), {a: 1}), {a: 1}],
    ['500 levels of nesting', nested(500), nested(500)],
];

const cyclic = {
    name: 'loop'
};
cyclic.self = cyclic;
const cyclicList = [1];
cyclicList.push([cyclicList]);

// [what, argument, the refusal's message after "marlet.exec(Game.save): "]
const REFUSED = [
    ['a function', function() {}, 'args[0] is a function'],
    ['an arrow function in a member', {onDone: () => {}}, 'args[0].onDone is a function'],
    ['a symbol', Symbol('s'), 'args[0] is a symbol'],
    ['a symbol under an odd key', {'a b': Symbol('s')}, 'args[0]["a b"] is a symbol'],
    ['a BigInt', 10n, 'args[0] is a BigInt'],
    ['a BigInt in a list', [1, 2n], 'args[0][1] is a BigInt'],
    [
        'a cyclic object', cyclic,
        'args[0].self is a reference back to an enclosing value (a cyclic structure)'
    ],
    [
        'a cyclic list', cyclicList,
        'args[0][1][0] is a reference back to an enclosing value (a cyclic structure)'
    ],
    ['a Map', new Map([['a', 1]]), 'args[0] is a Map'],
    ['a Set', new Set([1]), 'args[0] is a Set'],
    ['a WeakMap', new WeakMap(), 'args[0] is a WeakMap'],
    ['a RegExp', /x/, 'args[0] is a RegExp'],
    ['an Error', new Error('e'), 'args[0] is an Error'],
    ['a Promise', Promise.resolve(), 'args[0] is a Promise'],
    ['a host object', new EventTarget(), 'args[0] is an EventTarget'],
    [
        'a nested typed array', {pixels: new Uint8Array(2)},
        'args[0].pixels is a Uint8Array inside an argument (binary data travels only as a ' +
            'top-level argument)'
    ],
    [
        'a nested ArrayBuffer', [new ArrayBuffer(1)],
        'args[0][0] is an ArrayBuffer inside an argument (binary data travels only as a ' +
            'top-level argument)'
    ],
    [
        '501 levels of nesting', nested(501),
        'args[0]' +
            '[0]'.repeat(500) + ' is nested deeper than 500 levels'
    ],
];

const refusalMessage = (tail) =>
    `marlet.exec(Game.save): ${tail}, which cannot be sent to native code`;

test('each value arrives as JSON would write it, with well-formed text, on both transports', () => {
    for (const native of [true, false]) {
        const page = makePage({native});
        for (const [, value] of ARRIVES) {
            page.window.marlet.exec(null, null, 'Game', 'save', [value, 'after']);
        }
        const sent = native ? page.posts : JSON.parse(evaluate(page, FETCH));
        ARRIVES.forEach(([what, , expected], index) => {
            assert.deepEqual(sent[index][3], [expected, 'after'], `${what} (native ${native})`);
        });
    }
});

test('engines without isWellFormed replace unpaired surrogates the same way', (t) => {
    const saved = Object.entries(Object.getOwnPropertyDescriptors(String.prototype))
        .filter(([name]) => name === 'isWellFormed' || name === 'toWellFormed');
    for (const [name] of saved) delete String.prototype[name];
    t.after(() => Object.defineProperties(String.prototype, Object.fromEntries(saved)));
    const page = makePage();
    const texts = ARRIVES.filter(([, value]) => typeof value === 'string');
    for (const [, value] of texts) {
        page.window.marlet.exec(null, null, 'Chat', 'say', [value, {[value]: 1}]);
    }
    texts.forEach(([what, , expected], index) => {
        assert.deepEqual(page.posts[index][3], [expected, {[expected]: 1}], what);
    });
});

test('the queued batch text holds no unpaired surrogate, escaped or raw', () => {
    const page = makePage({native: false});
    page.window.marlet.exec(null, null, 'Chat\ud800', 'say\udc00', ['😀😀'.slice(0, 3)]);
    const batch = evaluate(page, FETCH);
    assert.doesNotMatch(batch, LONE_SURROGATE);
    assert.doesNotMatch(batch, /\\ud[89a-f]/i);
    assert.deepEqual(JSON.parse(batch)[0].slice(1), ['Chat\ufffd', 'say\ufffd', ['😀\ufffd']]);
});

test(
    'a refused value reaches the error callback at once with status 8; nothing is sent',
    async () => {
        for (const native of [true, false]) {
            const page = makePage({native});
            for (const [what, value, tail] of REFUSED) {
                const got = [];
                let returned = false;
                page.window.marlet.exec(() => got.push('success'), (error, status) => {
                    assert.ok(returned, `${what}: not before exec returns`);
                    got.push([error, status]);
                }, 'Game', 'save', ['fine', value]);
                returned = true;
                await tick();
                assert.equal(got.length, 1, what);
                const [error, status] = got[0];
                assert.ok(error instanceof TypeError, what);
                assert.equal(
                    error.message, refusalMessage(tail.replace('args[0]', 'args[1]')), what);
                assert.equal(status, 8, what);
            }
            assert.equal(page.posts.length, 0);
            assert.equal(evaluate(page, FETCH), '');
            assert.deepEqual(page.document.gapSignals, []);
        }
    });

test('marlet.call rejects with the refusal; exec without an error callback throws it', async () => {
    const page = makePage();
    for (const [what, value, tail] of REFUSED) {
        await assert.rejects(
            page.window.marlet.call('Game', 'save', [value]),
            {name: 'TypeError', message: refusalMessage(tail)}, what);
        assert.throws(
            () => page.window.marlet.exec(() => {}, null, 'Game', 'save', [value]),
            {name: 'TypeError', message: refusalMessage(tail)}, what);
        assert.throws(
            () => page.window.marlet.exec(null, null, 'Game', 'save', [value]), TypeError, what);
    }
    assert.equal(page.posts.length, 0);

    // The bridge goes on: the next command is sent and answered.
    const answered = page.window.marlet.call('Game', 'load', []);
    evaluate(
        page, `marlet.require('marlet/exec').nativeCallback('${page.posts[0][0]}',1,"ok",0, 0)`);
    assert.equal(await answered, 'ok');
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, evaluate, callbackStatement, answer} = require('./fake_page');

// Issues one command with recording callbacks; returns its callback id and what the callbacks got.
function issue(page, service = 'Device', action = 'getInfo', args = []) {
    const got = {success: [], error: []};
    page.window.marlet.exec(
        (message) => got.success.push(message), (message) => got.error.push(message), service,
        action, args);
    return {id: page.posts.at(-1)[0], got};
}

// Replaces console.error for the rest of the test; returns the lines it receives.
function captureConsoleError(t) {
    const lines = [];
    t.mock.method(console, 'error', (...parts) => lines.push(parts.join(' ')));
    return lines;
}

test('exec posts [callback id, service, action, arguments] to the "marlet" handler', () => {
    const page = makePage();
    page.window.marlet.exec(() => {}, null, 'Device', 'getDeviceInfo', ['a', 1, null, {k: [true]}]);
    page.window.marlet.exec(null, () => {}, 'File', 'list');
    assert.equal(page.posts.length, 2);
    const [id, service, action, args] = page.posts[0];
    assert.match(id, /^Device\d+$/);
    assert.deepEqual(
        [service, action, args], ['Device', 'getDeviceInfo', ['a', 1, null, {k: [true]}]]);
    assert.deepEqual(page.posts[1].slice(1), ['File', 'list', []]);
});

test('a command without callbacks carries the id whose results are dropped quietly', () => {
    const page = makePage();
    page.window.marlet.exec(undefined, undefined, 'StatusBar', 'hide', []);
    assert.equal(page.posts[0][0], 'INVALID');
});

test(
    'callback ids keep only A-Z a-z 0-9 . _ - of the service and stay within 100 characters',
    () => {
        const page = makePage();
        const cases = [
            {service: 'Device', prefix: 'Device'},
            {service: 'org.game_x-1', prefix: 'org.game_x-1'},
            {service: 'My Plugin/\'é"', prefix: 'MyPlugin'},
            {service: '€€', prefix: ''},
            {service: 'a'.repeat(150), prefix: null},
        ];
        const ids = new Set();
        for (const {service, prefix} of cases) {
            const {id} = issue(page, service);
            assert.match(id, /^[A-Za-z0-9._-]{1,100}$/, service);
            if (prefix !== null)
                assert.match(id, new RegExp(`^${prefix.replace(/\./g, '\\.')}\\d+$`));
            ids.add(id);
        }
        assert.match([...ids].at(-1), /^a+\d+$/);
        assert.equal(ids.size, cases.length);
    });

test('status 1 goes to success, 2 to 9 to error, 0 to neither; the registration then ends', () => {
    const page = makePage();
    const expected = [
        [0, 0, 0],
        [1, 1, 0],
        [2, 0, 1],
        [3, 0, 1],
        [4, 0, 1],
        [5, 0, 1],
        [6, 0, 1],
        [7, 0, 1],
        [8, 0, 1],
        [9, 0, 1],
    ];
    for (const [status, successes, errors] of expected) {
        const {id, got} = issue(page);
        answer(page, id, status, {code: status});
        answer(page, id, 1, 'late');  // ended: ignored
        assert.deepEqual(got.success, successes ? [{code: status}] : [], `status ${status}`);
        assert.deepEqual(got.error, errors ? [{code: status}] : [], `status ${status}`);
    }
});

test('callbacks receive the status after the message', () => {
    const page = makePage();
    const got = [];
    for (const status of [1, 2, 7, 9]) {
        page.window.marlet.exec(
            (...args) => got.push(args), (...args) => got.push(args), 'Camera', 'takePicture', []);
        answer(page, page.posts.at(-1)[0], status, `status ${status}`);
    }
    assert.deepEqual(got, [['status 1', 1], ['status 2', 2], ['status 7', 7], ['status 9', 9]]);
});

test('keep-callback keeps the pair registered until a result without it', () => {
    const page = makePage();
    const {id, got} = issue(page, 'Audio', 'watch');
    answer(page, id, 0, null, true);
    answer(page, id, 1, 'speaker', true);
    answer(page, id, 9, 'busy', true);
    answer(page, id, 1, 'headphones', false);
    answer(page, id, 1, 'after', false);
    assert.deepEqual(got.success, ['speaker', 'headphones']);
    assert.deepEqual(got.error, ['busy']);
});

test('an exception in a page callback is logged and the bridge goes on', (t) => {
    const page = makePage();
    const lines = captureConsoleError(t);
    const received = [];
    page.window.marlet.exec((m) => {
        received.push(m);
        throw new Error('boom');
    }, null, 'Device', 'watch', []);
    const thrower = page.posts[0][0];
    const other = issue(page);

    assert.doesNotThrow(() => answer(page, thrower, 1, 'one', true));
    answer(page, thrower, 1, 'two', true);
    answer(page, other.id, 1, 'fine');
    assert.deepEqual(received, ['one', 'two']);
    assert.deepEqual(other.got.success, ['fine']);
    assert.equal(lines.length, 2);
    assert.match(lines[0], new RegExp(`success callback ${thrower}: Error: boom`));
});

test('a result message is data: crafted text is never evaluated', () => {
    const page = makePage();
    const crafted = [
        '\');globalThis.pwned=1;//', '"+(globalThis.pwned=1)+"', 'globalThis.pwned = 1',
        '</script><script>globalThis.pwned=1</script>'
    ];
    for (const text of crafted) {
        const viaStatement = issue(page);
        evaluate(page, callbackStatement(viaStatement.id, 1, JSON.stringify(text)));
        const direct = issue(page);
        page.window.marlet.require('marlet/exec').nativeCallback(direct.id, 1, text, 0, 0);
        assert.deepEqual(viaStatement.got.success, [text]);
        assert.deepEqual(direct.got.success, [text]);
    }
    assert.equal(globalThis.pwned, undefined);
});

test('results for unknown callback ids, prototype names included, are ignored', () => {
    const page = makePage();
    const nativeCallback = page.window.marlet.require('marlet/exec').nativeCallback;
    for (const id of ['Nope1', '__proto__', 'constructor', 'toString', 'INVALID', '']) {
        assert.doesNotThrow(() => nativeCallback(id, 1, 'x', 0, 0), id);
    }
});

test('call returns a promise settled by the first result', async () => {
    const page = makePage();
    const ok = page.window.marlet.call('Device', 'getInfo', []);
    answer(page, page.posts.at(-1)[0], 1, {model: 'x'});
    assert.deepEqual(await ok, {model: 'x'});

    const failed = page.window.marlet.call('File', 'read', ['/missing']);
    answer(page, page.posts.at(-1)[0], 6, 1);
    await assert.rejects(failed, (reason) => reason === 1);

    await assert.rejects(page.window.marlet.call('', 'read'), TypeError);
});

test('exec refuses malformed calls with a TypeError and sends nothing', () => {
    const page = makePage();
    const {exec} = page.window.marlet;
    const bad = [
        ['not a function', null, 'Device', 'getInfo', []],
        [null, 42, 'Device', 'getInfo', []],
        [null, null, '', 'getInfo', []],
        [null, null, 7, 'getInfo', []],
        [null, null, 'Device', undefined, []],
        [null, null, 'Device', 'getInfo', 'not an array'],
        [null, null, 'Device', 'getInfo', {0: 'a', length: 1}],
    ];
    for (const args of bad) {
        assert.throws(() => exec(...args), TypeError, JSON.stringify(args));
    }
    assert.equal(page.posts.length, 0);
});

test('arguments the web view cannot take make exec throw; the bridge goes on', () => {
    const page = makePage();
    assert.throws(() => page.window.marlet.exec(() => {}, null, 'Device', 'getInfo', [() => {}]));
    const after = issue(page);
    answer(page, after.id, 1, 'still works');
    assert.deepEqual(after.got.success, ['still works']);
});

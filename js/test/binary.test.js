'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, answer, evaluate} = require('./fake_page');

const bytes = (...values) => Uint8Array.from(values);
const wrapper = (data) => ({MLTType: 'ArrayBuffer', data});

// What a success callback receives for a result message.
function deliver(message) {
    const page = makePage();
    let received;
    page.window.marlet.exec((m) => (received = m), null, 'File', 'readAsArrayBuffer', []);
    answer(page, page.posts[0][0], 1, message);
    return received;
}

test('binary arguments at the top level travel as base64 wrappers; others stay as they are', () => {
    const page = makePage();
    const backing = bytes(9, 9, 0, 1, 2, 9);
    page.window.marlet.exec(null, null, 'File', 'write', [
        bytes(0, 1, 2).buffer,
        new Uint8Array(backing.buffer, 2, 3),  // a view sends only its own bytes
        new DataView(backing.buffer, 5, 1),
        new Float32Array([1]),
        new ArrayBuffer(0),
        'text',
        {MLTType: 'Other', data: 'AAEC'},
    ]);
    const args = page.posts[0][3];
    assert.deepEqual(args.slice(0, 6), [
        wrapper('AAEC'),
        wrapper('AAEC'),
        wrapper('CQ=='),
        wrapper('AACAPw=='),
        wrapper(''),
        'text',
    ]);
    assert.deepEqual(args[6], {MLTType: 'Other', data: 'AAEC'});
});

test('binary results arrive as ArrayBuffers', () => {
    const cases = [['AAEC', [0, 1, 2]], ['', []], ['/w==', [255]]];
    for (const [data, expected] of cases) {
        const received = deliver(wrapper(data));
        assert.ok(received instanceof ArrayBuffer, data);
        assert.deepEqual([...new Uint8Array(received)], expected, data);
    }
});

test('multipart results arrive as an array of parts with binary parts decoded', () => {
    const received = deliver({MLTType: 'MultiPart', messages: ['hi', wrapper('AAEC'), 5, {a: 1}]});
    assert.equal(received.length, 4);
    assert.deepEqual([received[0], received[2], received[3]], ['hi', 5, {a: 1}]);
    assert.deepEqual([...new Uint8Array(received[1])], [0, 1, 2]);
});

test('messages that only look like wrappers are handed over unchanged', () => {
    for (const message
             of [{MLTType: 'ArrayBuffer'}, {MLTType: 'MultiPart', messages: 'x'},
                 {MLTType: 'Other', data: 'AAEC'}, [wrapper('AAEC')]]) {
        assert.deepEqual(deliver(message), message);
    }
});

test('every byte value and large buffers survive the round trip', () => {
    const all = Uint8Array.from({length: 256}, (_, i) => i);
    const large = Uint8Array.from({length: 200003}, (_, i) => (i * 31) & 0xff);
    for (const original of [all, large]) {
        const page = makePage();
        page.window.marlet.exec(null, null, 'File', 'write', [original]);
        const sent = page.posts[0][3][0];
        assert.deepEqual(Buffer.from(sent.data, 'base64'), Buffer.from(original));
        assert.deepEqual(new Uint8Array(deliver(sent)), original);
    }
});

// A page whose fetch answers each URL when the test says so, with the bytes it was given.
function fetchingPage() {
    const page = makePage();
    const fetches = [];
    page.window.fetch = (url, options) => new Promise((resolve, reject) => {
        fetches.push({url, options, resolve, reject});
    });
    page.serve = (url, body, status = 200) => {
        const index = fetches.findIndex((f) => f.url === url);
        const [request] = fetches.splice(index, 1);
        request.resolve({
            ok: status === 200,
            status,
            arrayBuffer: () => Promise.resolve(Uint8Array.from(body).buffer),
        });
    };
    page.fetches = fetches;
    return page;
}

const urlWrapper = (url) => ({MLTType: 'ArrayBufferURL', url});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test(
    'bytes sent by URL are fetched before the callback, and what follows waits behind them',
    async () => {
        const page = fetchingPage();
        const {marlet} = page.window;
        const seen = [];
        page.window.seen = seen;
        const read = (name) => marlet.exec(
            (m) => seen.push([name, m]), (m, s) => seen.push([name, 'failed', s]), 'File',
            'readAsArrayBuffer', []);
        read('big');
        read('small');
        read('parts');
        read('next');
        const [big, small, parts, next] = page.posts.map((command) => command[0]);
        answer(page, big, 1, urlWrapper('http://localhost:1/_marlet/once/a'));
        answer(page, small, 1, wrapper('AAEC'));
        evaluate(
            page,
            'marlet.require(\'marlet/exec\').nativeEvalAndFetch(function(){' +
                'window.seen.push([\'statement\'])})',
            {});
        answer(page, parts, 1, {
            MLTType: 'MultiPart',
            messages: ['text', urlWrapper('http://localhost:1/_marlet/once/b'), wrapper('/w==')],
        });
        answer(page, next, 1, 'done');
        assert.deepEqual(
            page.fetches.map((f) => f.url),
            ['http://localhost:1/_marlet/once/a', 'http://localhost:1/_marlet/once/b']);
        assert.equal(page.fetches[0].options.cache, 'no-store');

        // The later fetch ends first: nothing is delivered until the first one has.
        page.serve('http://localhost:1/_marlet/once/b', [7, 8]);
        await settle();
        assert.deepEqual(seen, []);
        page.serve('http://localhost:1/_marlet/once/a', [1, 2, 3]);
        await settle();
        // Buffers as their bytes, parts of a list too.
        const plain = (m) => m instanceof ArrayBuffer ? [...new Uint8Array(m)] :
            Array.isArray(m)                          ? m.map(plain) :
                                                        m;
        const shown = seen.map(([name, m]) => [name, plain(m)]);
        assert.deepEqual(shown, [
            ['big', [1, 2, 3]],
            ['small', [0, 1, 2]],
            ['statement', undefined],
            ['parts', ['text', [7, 8], [255]]],
            ['next', 'done'],
        ]);

        // With nothing waiting, results are delivered at once again.
        read('after');
        answer(page, page.posts[4][0], 1, 'now');
        assert.deepEqual(seen[5], ['after', 'now']);
    });

test(
    'bytes that cannot be fetched fail their command with the reason, and the rest go on',
    async () => {
        for (const failure of ['status', 'network']) {
            const page = fetchingPage();
            const {marlet} = page.window;
            const seen = [];
            marlet.exec(
                (m) => seen.push(['ok', m]), (m, status) => seen.push(['failed', m, status]),
                'File', 'readAsArrayBuffer', []);
            marlet.exec((m) => seen.push(['next', m]), null, 'File', 'getMetadata', []);
            const [first, second] = page.posts.map((command) => command[0]);
            answer(page, first, 1, urlWrapper('http://localhost:1/_marlet/once/gone'));
            answer(page, second, 1, 'meta');
            if (failure === 'status') {
                page.serve('http://localhost:1/_marlet/once/gone', [], 404);
            } else {
                page.fetches[0].reject(new TypeError('Load failed'));
            }
            await settle();
            assert.equal(seen.length, 2, failure);
            assert.equal(seen[0][0], 'failed');
            assert.equal(seen[0][2], 9);
            assert.match(
                seen[0][1],
                failure === 'status' ?
                    /^Error: the bytes of the result could not be fetched: .*404/ :
                    /^Error: .*Load failed/);
            assert.deepEqual(seen[1], ['next', 'meta']);
        }
    });

test(
    'a data URL sent by URL arrives as the same text, written by the page\'s own encoder',
    async () => {
        const page = fetchingPage();
        // As the web view's FileReader writes it.
        page.window.Blob = Blob;
        page.window.FileReader = class {
            readAsDataURL(blob) {
                blob.arrayBuffer().then((buffer) => {
                    this.result =
                        `data:${blob.type};base64,` + Buffer.from(buffer).toString('base64');
                    this.onload();
                });
            }
        };
        const seen = [];
        const read = () =>
            page.window.marlet.exec((m) => seen.push(m), null, 'File', 'readAsDataURL', []);
        read();
        read();
        const [first, second] = page.posts.map((command) => command[0]);
        answer(
            page, first, 1,
            {MLTType: 'DataURLByURL', type: 'image/png', url: 'http://localhost:1/_marlet/once/c'});
        answer(page, second, 1, 'data:text/plain;base64,AAEC');
        page.serve('http://localhost:1/_marlet/once/c', [0, 1, 2, 255]);
        await settle();
        assert.deepEqual(seen, ['data:image/png;base64,AAEC/w==', 'data:text/plain;base64,AAEC']);
    });

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {makePage, answer} = require('./fake_page');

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

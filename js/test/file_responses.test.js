'use strict';

// The answers of a page loaded from a file, as game engines' loaders read them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '..', 'file_responses.js'), 'utf8');

// WebKit's request of a file: no status, no headers; a refused one has no response URL. A class
// per page: the script changes its prototype.
function fakeXMLHttpRequest() {
    return class XMLHttpRequest {
        constructor(answer) {
            Object.assign(this, {readyState: 4, answer});
        }
        get status() { return this.answer.status; }
        get statusText() { return ''; }
        get responseURL() { return this.answer.url; }
        getResponseHeader() { return null; }
        getAllResponseHeaders() { return ''; }
    };
}

function pageAt(href, answer) {
    const window = {
        location: new URL(href),
        XMLHttpRequest: fakeXMLHttpRequest(),
        Headers,
        fetch: async (url) => ({
            status: answer.status, statusText: '', ok: answer.status === 200, type: 'basic',
            url: answer.url === undefined ? url : answer.url, headers: new Headers(),
            text: async () => 'body',
        }),
    };
    window.window = window;
    vm.runInNewContext(SOURCE, window);
    return window;
}

// Workers as made, and the scripts their URLs held.
function workerPage() {
    const made = [];
    const blobs = new Map();
    const page = {
        location: new URL('file:///app/www/index.html'),
        Worker: function Worker(url, options) {
            made.push({url, options, code: blobs.get(url)});
        },
        Blob: function Blob(parts) { this.text = parts.join(''); },
        URL: {createObjectURL: (blob) => {
            const url = 'blob:file:///' + blobs.size;
            blobs.set(url, blob.text);
            return url;
        }},
    };
    page.window = page;
    vm.runInNewContext(SOURCE, page);
    return {page, made};
}

test('a file read answers 200 OK with the type of its extension, to fetch and XHR alike', async () => {
    const cases = [
        ['file:///app/www/data/level.json?v=2', 'application/json'],
        ['file:///app/www/img/Tiles.PNG', 'image/png'],
        ['file:///app/www/sfx/jump.ogg', 'audio/ogg'],
        ['file:///app/www/data/level.bin', 'application/octet-stream'],
        ['file:///app/www/README', 'application/octet-stream'],
    ];
    for (const [url, type] of cases) {
        const page = pageAt('file:///app/www/index.html', {status: 0, url});
        const response = await page.fetch(url);
        assert.deepEqual([response.status, response.ok, response.statusText], [200, true, 'OK']);
        assert.equal(response.headers.get('content-type'), type, url);
        assert.equal(response.url, url);
        assert.equal(await response.text(), 'body');

        const request = new page.XMLHttpRequest({status: 0, url});
        assert.deepEqual([request.status, request.statusText], [200, 'OK']);
        assert.equal(request.getResponseHeader('Content-Type'), type);
        assert.equal(request.getAllResponseHeaders(), 'content-type: ' + type + '\r\n');
    }
});

test('refused, unfinished and non-file answers keep what WebKit gave', async () => {
    const page = pageAt('file:///app/www/index.html', {status: 0, url: ''});
    const refused = new page.XMLHttpRequest({status: 0, url: ''});
    assert.equal(refused.status, 0);
    assert.equal(refused.getResponseHeader('Content-Type'), null);
    const opening = new page.XMLHttpRequest({status: 0, url: 'file:///app/www/a.json'});
    opening.readyState = 1;
    assert.equal(opening.status, 0);
    const served = new page.XMLHttpRequest({status: 404, url: 'mltfile://localhost/temporary/x'});
    assert.equal(served.status, 404);
    assert.equal((await page.fetch('mltfile://localhost/temporary/x')).status, 0);
});

test('a page that is not a file page is left alone', async () => {
    const page = pageAt('http://localhost:8080/index.html', {status: 0, url: 'file:///x.json'});
    assert.equal((await page.fetch('file:///x.json')).status, 0);
    assert.equal(new page.XMLHttpRequest({status: 0, url: 'file:///x.json'}).status, 0);
});

test('a worker made from a blob gets the same answers before its own script runs', () => {
    const {page, made} = workerPage();
    new page.Worker('blob:file:///engine-worker');
    new page.Worker('blob:file:///module-worker', {type: 'module'});
    new page.Worker('workers/plain.js');
    assert.equal(made.length, 3);
    assert.match(made[0].code, /^\(function install\(scope\)[^]*\)\(self\);\nimportScripts\("blob:file:\/\/\/engine-worker"\);\n$/);
    assert.match(made[1].code, /\nimport\("blob:file:\/\/\/module-worker"\);\n$/);
    assert.deepEqual(made[1].options, {type: 'module'});
    assert.equal(made[2].url, 'workers/plain.js');

    // The prelude installs itself in the worker's scope.
    const answers = [];
    const worker = {
        XMLHttpRequest: fakeXMLHttpRequest(), Headers,
        fetch: async (url) => ({status: 0, url, type: 'basic', headers: new Headers()}),
        importScripts: (url) => answers.push(url),
    };
    worker.self = worker;
    vm.runInNewContext(made[0].code, worker);
    assert.deepEqual(answers, ['blob:file:///engine-worker']);
    return worker.fetch('file:///app/www/a.png').then((response) => {
        assert.deepEqual([response.status, response.headers.get('content-type')], [200, 'image/png']);
    });
});

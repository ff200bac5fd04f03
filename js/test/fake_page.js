// A small fake browser page and native side for the bridge script's tests.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SCRIPT_PATH = path.join(__dirname, '..', 'marlet.js');
const SCRIPT_SOURCE = fs.readFileSync(SCRIPT_PATH, 'utf8');

class FakeDocument extends EventTarget {
    constructor({readyState = 'complete', scriptSrc = ''} = {}) {
        super();
        this.readyState = readyState;
        this.currentScript = scriptSrc ? {src: scriptSrc} : null;
        this.body = null;
        this.gapSignals = [];
        const signals = this.gapSignals;
        this.documentElement = {
            children: [],
            appendChild(child) {
                this.children.push(child);
                child.parentNode = this;
            },
        };
        this.createElement = (tag) => ({
            tagName: tag.toUpperCase(),
            style: {},
            set src(url) { signals.push(url); },
        });
    }
}

// Builds a page; with `native: true` it has the script message handlers "marlet" and
// "stopScroll", recording every post (cloned, as a web view converts what it is posted).
// `bodies` holds what was posted to "marlet" as it was posted; `posts` holds the commands the
// native side has received: each posted batch text is read into its commands, and reading
// `posts` first fetches the commands of the current turn, as the native side does with the
// answer to each of its evaluations.
// Returns the page with the bridge script loaded into it.
function makePage({native = true, readyState, scriptSrc, source = SCRIPT_SOURCE} = {}) {
    const document = new FakeDocument({readyState, scriptSrc});
    const posts = [];
    const stopScrollPosts = [];
    const window = {document};
    if (native) {
        window.webkit = {
            messageHandlers: {
                marlet: {
                    postMessage: (body) => {
                        bodies.push(structuredClone(body));
                        receive(structuredClone(body));
                    },
                },
                stopScroll: {postMessage: (body) => stopScrollPosts.push(body)},
            },
        };
    }
    // A string is a batch of commands; an array, one command (a page's own bridge script).
    const bodies = [];
    const receive = (body) => {
        if (typeof body === 'string') {
            posts.push(...JSON.parse(body));
        } else {
            posts.push(body);
        }
    };
    const page = {window, document, stopScrollPosts, bodies};
    Object.defineProperty(page, 'posts', {
        get() {
            const batch = native ? window.marlet.require('marlet/exec').nativeFetchMessages() : '';
            if (batch !== '') {
                receive(batch);
            }
            return posts;
        },
    });
    page.load = (text = source) =>
        vm.compileFunction(text, ['window'], {filename: SCRIPT_PATH})(window);
    page.load();
    return page;
}

// Evaluates a statement as the native engine does, with the page's globals (and `extra` ones) in
// scope, and gives its completion value. A direct eval in a sloppy function keeps values in this
// realm, so tests can compare them deeply.
function evaluate(page, statement, extra = {}) {
    const globals =
        {marlet: page.window.marlet, window: page.window, document: page.document, ...extra};
    const names = Object.keys(globals);
    const run = new Function(...names, 'statement', 'return eval(statement);');
    return run(...names.map((name) => globals[name]), statement);
}

// The statement the native side evaluates to deliver a result; `messageJson` is JSON text.
function callbackStatement(callbackId, status, messageJson, keepCallback = false) {
    return `marlet.require('marlet/exec').nativeCallback('${callbackId}',${status},${
               messageJson},` +
        `${keepCallback ? 1 : 0}, 0)`;
}

function answer(page, callbackId, status, message, keepCallback) {
    evaluate(page, callbackStatement(callbackId, status, JSON.stringify(message), keepCallback));
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

module.exports = {
    SCRIPT_SOURCE,
    makePage,
    evaluate,
    callbackStatement,
    answer,
    tick
};

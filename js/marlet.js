// Page side of the Marlet bridge: sends commands to native plugins and routes their results back
// to the page's callbacks. A plain script in ES5 syntax (with Promise and Map) so that every web
// view the container uses can load it as it is, with no build step.
(function() {
'use strict';

if (window.marlet !== undefined) {
    // Loaded twice (injected by the engine and included by the page): the first copy holds
    // the registered callbacks and queued commands, so it stays.
    return;
}

var document = window.document;

var VERSION = '1.0.0';
var PLATFORM_ID = 'ios';
var STATUS_NO_RESULT = 0;
var STATUS_OK = 1;
// Results addressed here are dropped by the native side without a message: the id of a
// command whose caller wants no answer.
var NO_CALLBACK_ID = 'INVALID';
var MAX_CALLBACK_ID_LENGTH = 100;
var BINARY_TYPE = 'ArrayBuffer';
// Large bytes: where the page fetches them, once, as a buffer or as a data URL's text.
var BINARY_URL_TYPE = 'ArrayBufferURL';
var DATA_URL_BY_URL_TYPE = 'DataURLByURL';
var MULTIPART_TYPE = 'MultiPart';
var GAP_SIGNAL_URL = 'gap://ready';

// --- Base64 of byte buffers ---------------------------------------------------------------

// Binary strings are built in slices: apply() with a whole large buffer would exceed the
// engine's argument limit.
var BYTES_PER_SLICE = 0x8000;

function bytesToBase64(bytes) {
    var slices = [];
    for (var i = 0; i < bytes.length; i += BYTES_PER_SLICE) {
        slices.push(String.fromCharCode.apply(null, bytes.subarray(i, i + BYTES_PER_SLICE)));
    }
    return btoa(slices.join(''));
}

function base64ToArrayBuffer(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) {
        bytes[i] = binary.charCodeAt(i);
    }
    return bytes.buffer;
}

// Cross-realm safe (buffers made in another frame fail instanceof).
function bytesOf(value) {
    if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') {
        return new Uint8Array(value);
    }
    if (ArrayBuffer.isView(value)) {
        return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    return null;
}

// --- Argument and result encodings --------------------------------------------------------

// Arguments travel as JSON values. They are converted here, once, for both transports, so that
// whatever is sent is plain data the native side reads: a value JSON would drop or cannot write
// is refused before anything is sent, naming where it is and what it is.
var STATUS_JSON_ERROR = 8;
var STATUS_ERROR = 9;
// The native reader takes 512 levels for the whole command: [..., [argument]] adds three.
var MAX_ARGUMENT_DEPTH = 500;
// Engines without String.prototype.isWellFormed (before 2023) scan with these instead.
var NATIVE_WELL_FORMED = typeof String.prototype.isWellFormed === 'function';
var ANY_SURROGATE = /[\uD800-\uDFFF]/;
// Pairs are matched too, so that only the unpaired halves are replaced.
var SURROGATES = /[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g;
var IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

// Text as UTF-8 can carry it: each unpaired surrogate becomes U+FFFD, as TextEncoder does.
function wellFormed(text) {
    if (NATIVE_WELL_FORMED) {
        return text.isWellFormed() ? text : text.toWellFormed();
    }
    if (!ANY_SURROGATE.test(text)) {
        return text;
    }
    return text.replace(
        SURROGATES, function(match) { return match.length === 2 ? match : '\uFFFD'; });
}

function typeName(value) {
    var type = typeof value;
    if (type === 'bigint') {
        return 'BigInt';
    }
    if (type !== 'object') {
        return type;
    }
    return Object.prototype.toString.call(value).slice(8, -1);
}

// "a Map", "an Error", "a Uint8Array", "an HTMLDivElement".
function withArticle(name) { return (/^([AEIO]|HTML)/.test(name) ? 'an ' : 'a ') + name; }

// The walk through one command's arguments: the command's name, the lists and objects that
// enclose the current value, and the keys (numbers for list elements) that lead to it. The path
// is only spelled out for a refusal.
function Walk(service, action) {
    this.command = service + '.' + action;
    this.enclosing = [];
    this.keys = [];
}

Walk.prototype.refusal = function(what) {
    var path = 'args';
    this.keys.forEach(function(key) {
        if (typeof key === 'number') {
            path += '[' + key + ']';
        } else {
            path += IDENTIFIER.test(key) ? '.' + key : '[' + JSON.stringify(key) + ']';
        }
    });
    return new TypeError(
        'marlet.exec(' + this.command + '): ' + path + ' is ' + what +
        ', which cannot be sent to native code');
};

// The value as JSON would write it (toJSON, undefined, NaN and Infinity as null, boxed
// primitives unwrapped), with well-formed strings; undefined for a member JSON leaves out.
// Throws a TypeError for what JSON would lose or cannot write.
function sendable(value, key, walk) {
    if (value !== null && (typeof value === 'object' || typeof value === 'bigint') &&
        typeof value.toJSON === 'function') {
        value = value.toJSON(String(key));
    }
    switch (typeof value) {
        case 'string':
            return wellFormed(value);
        case 'number':
            return isFinite(value) ? value + 0 : null;  // + 0 turns -0 into 0, as JSON does
        case 'boolean':
            return value;
        case 'undefined':
            return undefined;
        case 'object':
            return value === null ? null : sendableObject(value, key, walk);
        default:
            throw walk.refusal(withArticle(typeName(value)));
    }
}

function sendableObject(value, key, walk) {
    var tag = typeName(value);
    var isArray = tag === 'Array';
    if (!isArray && tag !== 'Object') {
        if (tag === 'Number' || tag === 'String' || tag === 'Boolean') {
            return sendable(value.valueOf(), key, walk);
        }
        if (tag === 'ArrayBuffer' || ArrayBuffer.isView(value)) {
            throw walk.refusal(
                withArticle(tag) + ' inside an argument (binary data travels only as a ' +
                'top-level argument)');
        }
        throw walk.refusal(withArticle(tag));
    }
    var enclosing = walk.enclosing;
    if (enclosing.indexOf(value) >= 0) {
        throw walk.refusal('a reference back to an enclosing value (a cyclic structure)');
    }
    if (enclosing.length >= MAX_ARGUMENT_DEPTH) {
        throw walk.refusal('nested deeper than ' + MAX_ARGUMENT_DEPTH + ' levels');
    }
    enclosing.push(value);
    var keys = walk.keys;
    var at = keys.length;
    var copy;
    var i;
    if (isArray) {
        copy = [];
        for (i = 0; i < value.length; i++) {
            keys[at] = i;
            var element = sendable(value[i], i, walk);
            copy.push(element === undefined ? null : element);
        }
    } else {
        copy = {};
        var names = Object.keys(value);
        for (i = 0; i < names.length; i++) {
            var name = names[i];
            keys[at] = name;
            var member = sendable(value[name], name, walk);
            if (member !== undefined) {
                copy[wellFormed(name)] = member;
            }
        }
    }
    keys.length = at;
    enclosing.pop();
    return copy;
}

// Binary arguments at the top level travel as base64 wrappers: native code converts those
// only.
function encodeArguments(args, service, action) {
    var walk = null;
    var encoded = [];
    for (var index = 0; index < args.length; index++) {
        var arg = args[index];
        var type = typeof arg;
        // Nothing in text, a number or a boolean can be refused: no walk to set up.
        if (type === 'string' || type === 'number' || type === 'boolean') {
            encoded.push(sendable(arg, index, null));
            continue;
        }
        var bytes = bytesOf(arg);
        if (bytes) {
            encoded.push({MLTType: BINARY_TYPE, data: bytesToBase64(bytes)});
            continue;
        }
        walk = walk || new Walk(service, action);
        walk.keys = [index];
        var value = sendable(args[index], index, walk);
        encoded.push(value === undefined ? null : value);
    }
    return encoded;
}

function isWrapper(value, type) {
    return value !== null && typeof value === 'object' && value.MLTType === type;
}

function isBinaryWrapper(value) {
    return isWrapper(value, BINARY_TYPE) && typeof value.data === 'string';
}

function isBinaryUrlWrapper(value) {
    return isWrapper(value, BINARY_URL_TYPE) && typeof value.url === 'string';
}

function fetchBytes(url) {
    return window.fetch(url, {cache: 'no-store', credentials: 'omit'}).then(function(response) {
        if (!response.ok) {
            throw new Error('HTTP status ' + response.status);
        }
        return response.arrayBuffer();
    });
}

// "data:TYPE;base64,..." of the bytes, written by the web view's own encoder.
function dataUrlOf(buffer, type) {
    return new Promise(function(resolve, reject) {
        var reader = new window.FileReader();
        reader.onload = function() { resolve(reader.result); };
        reader.onerror = function() { reject(reader.error); };
        reader.readAsDataURL(new window.Blob([buffer], {type: type}));
    });
}

// A promise of the decoded message when it has bytes to fetch first; null when it has none.
function fetchedMessage(message) {
    if (isBinaryUrlWrapper(message)) {
        return fetchBytes(message.url);
    }
    if (isWrapper(message, DATA_URL_BY_URL_TYPE) && typeof message.url === 'string' &&
        typeof message.type === 'string') {
        return fetchBytes(message.url)
            .then(function(buffer) { return dataUrlOf(buffer, message.type); });
    }
    if (isWrapper(message, MULTIPART_TYPE) && Array.isArray(message.messages) &&
        message.messages.some(isBinaryUrlWrapper)) {
        return Promise.all(message.messages.map(function(part) {
            return isBinaryUrlWrapper(part) ? fetchBytes(part.url) : decodeMessage(part);
        }));
    }
    return null;
}

function decodeMessage(message) {
    if (isBinaryWrapper(message)) {
        return base64ToArrayBuffer(message.data);
    }
    if (isWrapper(message, MULTIPART_TYPE) && Array.isArray(message.messages)) {
        return message.messages.map(function(
            part) { return isBinaryWrapper(part) ? base64ToArrayBuffer(part.data) : part; });
    }
    return message;
}

// --- Transports ---------------------------------------------------------------------------

function messageHandler(name) {
    var webkit = window.webkit;
    var handlers = webkit && webkit.messageHandlers;
    return (handlers && handlers[name]) || null;
}

// JSON texts of the commands waiting for the native side to fetch them (gap transport).
var queuedCommands = [];
var signalFrame = null;

// Asks the native side to fetch the queue: it watches navigations to the "gap" scheme and
// cancels them, so the frame never leaves the page.
function signalQueuedCommands() {
    var parent = document.body || document.documentElement;
    if (!parent) {
        return;  // the next nativeEvalAndFetch collects the queue
    }
    if (!signalFrame) {
        signalFrame = document.createElement('iframe');
        signalFrame.style.display = 'none';
    }
    // A page that rebuilds its body drops the frame, and a detached frame does not navigate.
    if (!signalFrame.parentNode) {
        parent.appendChild(signalFrame);
    }
    signalFrame.src = GAP_SIGNAL_URL;
}

// JSON texts of the commands issued in this turn for the message handler, posted together as
// one batch text when the turn's microtasks run: one message per turn instead of one per command.
var turnCommands = [];
var turnPostDue = false;

// The answering channel's bookkeeping. The native side holds back its evaluations while an
// answer it sent may still be on its way (an answer reaches the page a task after it arrives,
// so an evaluation sent after it could run first); each post says how many answers this
// document has handled, and the token tells this document's posts from another one's.
var documentToken = Date.now().toString(36) + Math.random().toString(36).slice(2);
var answersHandled = 0;
var answersReported = 0;

function schedulePost() {
    if (!turnPostDue) {
        turnPostDue = true;
        Promise.resolve().then(postTurnCommands);
    }
}

function postTurnCommands() {
    turnPostDue = false;
    var batch = '[' + turnCommands.join(',') + ']';
    var answering = messageHandler('marletBatch');
    if (answering) {
        if (turnCommands.length === 0 && answersReported === answersHandled) {
            return;  // a native fetch took them already
        }
        turnCommands = [];
        answersReported = answersHandled;
        var post = documentToken + ' ' + answersHandled + ' ' + batch;
        var answer = answering.postMessage(post);
        // A page may stand between the bridge and the channel.
        if (answer && typeof answer.then === 'function') {
            answer.then(nativeResults, ignoreRefusal);
        }
        return;
    }
    if (turnCommands.length === 0) {
        return;
    }
    turnCommands = [];
    messageHandler('marlet').postMessage(batch);
}

// A post nobody answered (the native side went away): there are no results to deliver.
function ignoreRefusal() {}

// Results that came back as the answer to a batch, each as the native side would have called
// nativeCallback with it; "" when they come by evaluation instead.
function nativeResults(text) {
    if (typeof text !== 'string' || text === '') {
        return;
    }
    try {
        var results = JSON.parse(text);
        for (var i = 0; i < results.length; i++) {
            var result = results[i];
            try {
                nativeCallback(result[0], result[1], result[2], result[3]);
            } catch (e) {
                console.error('marlet: result ' + result[0] + ' could not be delivered: ' + e);
            }
        }
    } finally {
        // Told with the commands the callbacks issued, or on its own.
        answersHandled++;
        schedulePost();
    }
}

function sendCommand(command) {
    // A native side that answers batches takes them on "marletBatch".
    if (messageHandler('marletBatch') || messageHandler('marlet')) {
        turnCommands.push(JSON.stringify(command));
        schedulePost();
        return;
    }
    queuedCommands.push(JSON.stringify(command));
    // One signal per burst: the native side takes every queued command in one fetch.
    if (queuedCommands.length === 1) {
        signalQueuedCommands();
    }
}

// The native side's fetch also takes the commands of this turn not yet posted: they ride on
// the answer to its evaluation, and the turn's post finds nothing left to send.
function nativeFetchMessages() {
    if (queuedCommands.length === 0 && turnCommands.length === 0) {
        return '';
    }
    var batch = '[' + queuedCommands.concat(turnCommands).join(',') + ']';
    queuedCommands = [];
    turnCommands = [];
    return batch;
}

// --- Commands and callbacks ---------------------------------------------------------------

var callbacks = new Map();
// A random start keeps ids of a reloaded page apart from late results of the previous one.
var callbackCounter = Math.floor(Math.random() * 2000000000);

// Each service's id prefix, its name less the characters ids leave out, made once (for as many
// services as a game plausibly calls).
var callbackPrefixes = new Map();
var MAX_CALLBACK_PREFIXES = 256;

function nextCallbackId(service) {
    var counter = String(callbackCounter++);
    var prefix = callbackPrefixes.get(service);
    if (prefix === undefined) {
        prefix = service.replace(/[^A-Za-z0-9._-]/g, '');
        if (callbackPrefixes.size < MAX_CALLBACK_PREFIXES) {
            callbackPrefixes.set(service, prefix);
        }
    }
    return prefix.slice(0, MAX_CALLBACK_ID_LENGTH - counter.length) + counter;
}

function checkCallback(callback, role) {
    if (callback !== undefined && callback !== null && typeof callback !== 'function') {
        throw new TypeError('marlet.exec: the ' + role + ' callback must be a function');
    }
}

// Calls a page callback; the page's own faults stay in the page: the bridge keeps serving.
function callPageCallback(callback, role, callbackId, message, status) {
    try {
        callback(message, status);
    } catch (e) {
        console.error(
            'marlet: error in ' + role + ' callback ' + callbackId + ': ' +
            (e && e.stack ? e.stack : e));
    }
}

function exec(success, fail, service, action, args) {
    checkCallback(success, 'success');
    checkCallback(fail, 'error');
    if (typeof service !== 'string' || service === '') {
        throw new TypeError('marlet.exec: the service must be a non-empty string');
    }
    if (typeof action !== 'string' || action === '') {
        throw new TypeError('marlet.exec: the action must be a non-empty string');
    }
    if (args === undefined || args === null) {
        args = [];
    } else if (!Array.isArray(args)) {
        throw new TypeError('marlet.exec: the arguments must be an array');
    }

    var encoded;
    try {
        encoded = encodeArguments(args, service, action);
    } catch (e) {
        // Nothing is sent. The error callback hears of it at once, though never before exec
        // has returned; without one the caller gets the exception.
        if (!fail) {
            throw e;
        }
        Promise.resolve().then(function() {
            callPageCallback(fail, 'error', service + '.' + action, e, STATUS_JSON_ERROR);
        });
        return;
    }

    var callbackId = NO_CALLBACK_ID;
    if (success || fail) {
        callbackId = nextCallbackId(service);
        callbacks.set(callbackId, {success: success, fail: fail});
    }
    try {
        sendCommand([callbackId, wellFormed(service), wellFormed(action), encoded]);
    } catch (e) {
        callbacks.delete(callbackId);
        throw e;
    }
}

// What the native side sent after a result whose bytes are still being fetched waits here
// behind it (each entry runs once it is ready and every entry before it has run), so that the
// page sees results and statements in the order they were sent.
var waiting = [];

function runReady() {
    while (waiting.length > 0 && waiting[0].ready) {
        waiting.shift().run();
    }
}

function enqueue(entry) {
    waiting.push(entry);
    runReady();
}

// The error callback (and a rejected marlet.call) receives the message and then the status:
// the plugin's own message for its failures, a "<status text>: ..." text for the bridge's (no
// such service or action, a plugin that threw, bytes that could not be fetched), a TypeError
// for arguments refused here.
function nativeCallback(callbackId, status, message, keepCallback) {
    if (!callbacks.has(callbackId)) {
        return;  // answered already, or issued by an earlier page
    }
    var fetched = fetchedMessage(message);
    if (!fetched && waiting.length === 0) {
        deliverResult(callbackId, status, decodeMessage(message), keepCallback);
        return;
    }
    var entry = {ready: !fetched, run: null};
    entry.run = function() { deliverResult(callbackId, status, message, keepCallback); };
    if (fetched) {
        fetched.then(
            function(decoded) {
                message = decoded;
                entry.ready = true;
                runReady();
            },
            function(e) {
                status = STATUS_ERROR;
                message = 'Error: the bytes of the result could not be fetched: ' + e;
                entry.ready = true;
                runReady();
            });
    } else {
        message = decodeMessage(message);
    }
    enqueue(entry);
}

function deliverResult(callbackId, status, message, keepCallback) {
    var entry = callbacks.get(callbackId);
    if (!entry) {
        return;
    }
    if (!keepCallback) {
        callbacks.delete(callbackId);
    }
    status = Number(status);
    if (status === STATUS_NO_RESULT) {
        return;
    }
    var ok = status === STATUS_OK;
    var callback = ok ? entry.success : entry.fail;
    if (callback) {
        callPageCallback(callback, ok ? 'success' : 'error', callbackId, message, status);
    }
}

function runStatement(fn) {
    try {
        fn();
    } catch (e) {
        console.log('exception nativeEvalAndFetch : ' + e);
    }
}

// The commands queued are fetched at once; the statement waits its turn.
function nativeEvalAndFetch(fn) {
    if (waiting.length === 0) {
        runStatement(fn);
    } else {
        enqueue({ready: true, run: function() { runStatement(fn); }});
    }
    return nativeFetchMessages();
}

exec.nativeCallback = nativeCallback;
exec.nativeEvalAndFetch = nativeEvalAndFetch;
exec.nativeFetchMessages = nativeFetchMessages;
Object.freeze(exec);

var modules = {'marlet/exec': exec};

function require(id) {
    if (!Object.prototype.hasOwnProperty.call(modules, id)) {
        throw new Error('marlet.require: no module named ' + id);
    }
    return modules[id];
}

function call(service, action, args) {
    return new Promise(function(resolve, reject) { exec(resolve, reject, service, action, args); });
}

// --- Document events ----------------------------------------------------------------------

function fireDocumentEvent(name, data, bubbles) {
    var event = new Event(name, {bubbles: !!bubbles, cancelable: false});
    if (data) {
        Object.keys(data).forEach(function(key) {
            if (!(key in event)) {  // data cannot overwrite the event's own members
                event[key] = data[key];
            }
        });
    }
    document.dispatchEvent(event);
}

// "deviceready" behaves like a sticky event: a listener added after it fired still runs,
// since native code may add one long after the page has loaded.
var DEVICE_READY = 'deviceready';
var deviceReadyEvent = null;
var addDocumentListener = document.addEventListener;

function callListener(listener, event) {
    if (typeof listener === 'function') {
        listener.call(document, event);
    } else if (listener && typeof listener.handleEvent === 'function') {
        listener.handleEvent(event);
    }
}

document.addEventListener = function(type, listener, options) {
    if (type === DEVICE_READY && deviceReadyEvent) {
        var event = deviceReadyEvent;
        setTimeout(function() { callListener(listener, event); }, 0);
        return;
    }
    addDocumentListener.call(document, type, listener, options);
};

function fireDeviceReady() {
    deviceReadyEvent = new Event(DEVICE_READY);
    document.dispatchEvent(deviceReadyEvent);
}

if (document.readyState === 'loading') {
    addDocumentListener.call(document, 'DOMContentLoaded', fireDeviceReady);
} else {
    setTimeout(fireDeviceReady, 0);
}

// --- Scroll stop --------------------------------------------------------------------------

// stop() asks the native side to halt momentum scrolling; it answers by calling fire().
var stopScrollCallbacks = [];

function fireStopScroll() {
    var pending = stopScrollCallbacks;
    stopScrollCallbacks = [];
    pending.forEach(function(callback) {
        try {
            callback();
        } catch (e) {
            console.error('marlet: error in stop-scroll callback: ' + e);
        }
    });
}

function stopScroll(callback) {
    if (typeof callback === 'function') {
        stopScrollCallbacks.push(callback);
    }
    var handler = messageHandler('stopScroll');
    if (handler) {
        handler.postMessage(null);
    } else {
        setTimeout(fireStopScroll, 0);  // no native scroll view to stop
    }
}

// --- Path of the web content --------------------------------------------------------------

// Folder of this script, with a trailing slash; "" when it cannot be told. An injecting
// engine replaces the statement that calls it with the folder it serves.
function findMarletPath() {
    var script = document.currentScript;
    var src = script && script.src;
    if (!src && document.getElementsByTagName) {
        var scripts = document.getElementsByTagName('script');
        for (var i = scripts.length - 1; i >= 0 && !src; i--) {
            if (/(^|\/)marlet\.js([?#]|$)/.test(scripts[i].src || '')) {
                src = scripts[i].src;
            }
        }
    }
    return src ? src.replace(/[?#].*$/, '').replace(/[^\/]*$/, '') : '';
}

var pathPrefix = findMarletPath();

// --- Publication --------------------------------------------------------------------------

function publish(name, value) {
    Object.defineProperty(
        window, name,
        {value: Object.freeze(value), enumerable: true, writable: false, configurable: false});
}

publish('marlet', {
    version: VERSION,
    platformId: PLATFORM_ID,
    pathPrefix: pathPrefix,
    exec: exec,
    call: call,
    require: require,
    fireDocumentEvent: fireDocumentEvent
});
publish('TazelStopScroll', {stop: stopScroll, fire: fireStopScroll});
})();

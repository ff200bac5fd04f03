// Gives a page loaded from a file what game engines' loaders look for in an answer. WebKit
// answers a file read with XMLHttpRequest or fetch with no HTTP status (0) and no headers, so
// a loader that checks for 200, `response.ok` or a Content-Type takes the file it read for a
// failure. Here a file that was read answers 200 "OK" with a Content-Type from its extension;
// a refused or missing file still fails as before. The legacy web view runs this before the
// page's own scripts, in every frame of a page loaded from a file; workers the page makes from
// blob: URLs (engines load pictures in them) get it too, before their own script.
(function () {
    'use strict';
    if (typeof location === 'undefined' || location.protocol !== 'file:') {
        return;
    }
    install(window);

// Everything it needs is inside: a worker gets its source whole.
function install(scope) {
    'use strict';
    var TYPES = {
        html: 'text/html', htm: 'text/html', css: 'text/css', js: 'text/javascript',
        mjs: 'text/javascript', json: 'application/json', map: 'application/json',
        txt: 'text/plain', xml: 'application/xml', svg: 'image/svg+xml', png: 'image/png',
        jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
        avif: 'image/avif', ico: 'image/x-icon', ktx: 'image/ktx', ktx2: 'image/ktx2',
        basis: 'application/octet-stream', mp3: 'audio/mpeg', ogg: 'audio/ogg',
        oga: 'audio/ogg', opus: 'audio/ogg', wav: 'audio/wav', m4a: 'audio/mp4',
        aac: 'audio/aac', flac: 'audio/flac', mp4: 'video/mp4', webm: 'video/webm',
        woff: 'font/woff', woff2: 'font/woff2', ttf: 'font/ttf', otf: 'font/otf',
        wasm: 'application/wasm', glb: 'model/gltf-binary', gltf: 'model/gltf+json',
    };

    function isFileUrl(url) {
        return /^file:/i.test(String(url));
    }

    function typeOf(url) {
        var path = String(url).split(/[?#]/)[0];
        var name = path.slice(path.lastIndexOf('/') + 1);
        var dot = name.lastIndexOf('.');
        var extension = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
        return Object.prototype.hasOwnProperty.call(TYPES, extension) ? TYPES[extension]
                                                                      : 'application/octet-stream';
    }

    function define(target, name, value) {
        Object.defineProperty(target, name, {value: value, configurable: true});
    }

    // fetch: the answer keeps its body and its URL; its status and headers become an HTTP
    // server's.
    var originalFetch = typeof scope.fetch === 'function' ? scope.fetch : null;
    if (originalFetch) {
        scope.fetch = function fetch() {
            return originalFetch.apply(this, arguments).then(function (response) {
                if (response.status !== 0 || response.type === 'opaque' ||
                    !isFileUrl(response.url)) {
                    return response;
                }
                var headers = new Headers(response.headers);
                if (!headers.has('Content-Type')) {
                    headers.set('Content-Type', typeOf(response.url));
                }
                define(response, 'status', 200);
                define(response, 'statusText', 'OK');
                define(response, 'ok', true);
                define(response, 'headers', headers);
                return response;
            });
        };
    }

    // A worker made from a blob: URL runs this first, then its own script.
    var OriginalWorker = scope.Worker;
    if (typeof OriginalWorker === 'function') {
        var prelude = '(' + install.toString() + ')(self);\n';
        var Worker = function Worker(url, options) {
            var address = String(url);
            if (!/^blob:/i.test(address)) {
                return new OriginalWorker(url, options);
            }
            var start = options && options.type === 'module' ? 'import(' : 'importScripts(';
            var code = prelude + start + JSON.stringify(address) + ');\n';
            var bootstrap = new Blob([code], {type: 'text/javascript'});
            return new OriginalWorker(URL.createObjectURL(bootstrap), options);
        };
        Worker.prototype = OriginalWorker.prototype;
        scope.Worker = Worker;
    }

    // XMLHttpRequest: a request that read a file (its response URL is the file's) reports 200.
    var XHR = scope.XMLHttpRequest;
    if (typeof XHR !== 'function') {
        return;
    }
    var proto = XHR.prototype;
    var getter = function (name) {
        return Object.getOwnPropertyDescriptor(proto, name).get;
    };
    var status = getter('status');
    var statusText = getter('statusText');
    var responseURL = getter('responseURL');
    var getResponseHeader = proto.getResponseHeader;
    var getAllResponseHeaders = proto.getAllResponseHeaders;

    function readFile(request) {
        return status.call(request) === 0 && request.readyState >= 2 &&
               isFileUrl(responseURL.call(request));
    }

    function wrapGetter(name, wrapped) {
        var descriptor = Object.getOwnPropertyDescriptor(proto, name);
        Object.defineProperty(proto, name, {
            configurable: true,
            enumerable: descriptor.enumerable,
            get: wrapped,
        });
    }

    wrapGetter('status', function () {
        return readFile(this) ? 200 : status.call(this);
    });
    wrapGetter('statusText', function () {
        return readFile(this) ? 'OK' : statusText.call(this);
    });
    proto.getResponseHeader = function (name) {
        var value = getResponseHeader.call(this, name);
        if (value === null && readFile(this) && String(name).toLowerCase() === 'content-type') {
            return typeOf(responseURL.call(this));
        }
        return value;
    };
    proto.getAllResponseHeaders = function () {
        var all = getAllResponseHeaders.call(this);
        if (readFile(this) && !/^content-type:/im.test(all)) {
            all += 'content-type: ' + typeOf(responseURL.call(this)) + '\r\n';
        }
        return all;
    };
}
})();

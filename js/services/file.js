// marletServices.file: the game's files (service "File"). Files are named by URLs
// "mltfile://localhost/NAME/PATH" (NAME: temporary, persistent, library, cache, bundle ...); every
// action also takes an entry as the plugin describes one, whose URL toURL() gives.
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before file.js');
}

// The plugin's error codes, by the names pages know them by.
var ERROR_NAMES = {
    1: 'NOT_FOUND_ERR',
    2: 'SECURITY_ERR',
    3: 'ABORT_ERR',
    4: 'NOT_READABLE_ERR',
    5: 'ENCODING_ERR',
    6: 'NO_MODIFICATION_ALLOWED_ERR',
    7: 'INVALID_STATE_ERR',
    8: 'SYNTAX_ERR',
    9: 'INVALID_MODIFICATION_ERR',
    10: 'QUOTA_EXCEEDED_ERR',
    11: 'TYPE_MISMATCH_ERR',
    12: 'PATH_EXISTS_ERR'
};

// What a failed action rejects with: `code` is the plugin's number (0 when it gave none),
// `name` its name, the message the plugin's text where it gave one.
function FileError(code, message) {
    var error = new Error(message || (ERROR_NAMES[code] || 'file error') + ' (' + code + ')');
    Object.setPrototypeOf(error, FileError.prototype);
    error.code = code;
    error.name = 'FileError';
    return error;
}
FileError.prototype = Object.create(Error.prototype, {constructor: {value: FileError}});
Object.keys(ERROR_NAMES).forEach(function(code) { FileError[ERROR_NAMES[code]] = Number(code); });

function fileError(answer) {
    if (typeof answer === 'number') {
        return FileError(answer);
    }
    if (answer instanceof Error) {
        return answer;  // refused in the page (marlet.js) or by the bridge
    }
    return FileError(0, typeof answer === 'string' ? answer : 'the file service failed');
}

function encodePath(path) { return String(path).split('/').map(encodeURIComponent).join('/'); }

// The URL of an entry ({filesystemName, fullPath}) or the URL itself. A full path may end in a
// query, which the plugin keeps as written (it names a picture of the photo library:
// "/asset/asset.PNG?id=…&ext=PNG"): only the part before it is encoded.
function toURL(entry) {
    if (typeof entry === 'string') {
        return entry;
    }
    if (entry && typeof entry.filesystemName === 'string' && typeof entry.fullPath === 'string') {
        var query = entry.fullPath.indexOf('?');
        var path = query < 0 ? entry.fullPath : entry.fullPath.slice(0, query);
        path = path.charAt(0) === '/' ? path : '/' + path;
        return 'mltfile://localhost/' + encodeURIComponent(entry.filesystemName) +
            encodePath(path) + (query < 0 ? '' : entry.fullPath.slice(query));
    }
    throw new TypeError('marletServices.file: a URL or an entry, not ' + String(entry));
}

function range(options) {
    var start = options && options.start !== undefined ? options.start : 0;
    var end = options && options.end !== undefined ? options.end : -1;
    return [start, end];
}

var api = services.define('file', 'File', function(plugin) {
    function call(action, args) {
        return plugin.call(action, args).catch(function(answer) { throw fileError(answer); });
    }
    // The first argument is a URL or an entry; a bad one rejects.
    function onEntry(action, rest) {
        return function(entry) {
            var args;
            try {
                args = [toURL(entry)].concat(
                    rest ? rest.apply(null, [].slice.call(arguments, 1)) : []);
            } catch (e) {
                return Promise.reject(e);
            }
            return call(action, args);
        };
    }
    return {
        FileError: FileError,
        toURL: toURL,
        // {name, root}: file system number `type` in the plugin's order (0 temporary,
        // 1 persistent, ...); QUOTA_EXCEEDED_ERR when `size` bytes are not free.
        requestFileSystem: function(type, size) {
            return call('requestFileSystem', [type, size || 0]);
        },
        // The root entry of every file system.
        requestAllFileSystems: function() { return call('requestAllFileSystems'); },
        // The file URLs of the application's folders: applicationDirectory, dataDirectory,
        // documentsDirectory, cacheDirectory, tempDirectory ...
        requestAllPaths: function() { return call('requestAllPaths'); },
        // The entry that a URL names (ENCODING_ERR when it names no file system).
        resolveLocalFileSystemURI: function(
            url) { return call('resolveLocalFileSystemURI', [url]); },
        // The file `path` below (or from the root of) a directory entry; options {create,
        // exclusive}.
        getFile: onEntry(
            'getFile',
            function(path, options) {
                return [path, options || {}];
            }),
        getDirectory: onEntry(
            'getDirectory',
            function(path, options) {
                return [path, options || {}];
            }),
        getParent: onEntry('getParent'),
        // {size, type, name, fullPath, lastModifiedDate (ms since 1970)}.
        getFileMetadata: onEntry('getFileMetadata'),
        // Keeps the entry out of the device's backups, or lets it in again.
        setExcludedFromBackup: onEntry(
            'setMetadata',
            function(excluded) { return [{'com.apple.MobileBackup': excluded ? 1 : 0}]; }),
        remove: onEntry('remove'),
        removeRecursively: onEntry('removeRecursively'),
        // The new entry; into a directory (entry or URL), under newName or the same name.
        copyTo: onEntry(
            'copyTo',
            function(parent, newName) {
                return newName === undefined ? [toURL(parent)] : [toURL(parent), newName];
            }),
        moveTo: onEntry(
            'moveTo',
            function(parent, newName) {
                return newName === undefined ? [toURL(parent)] : [toURL(parent), newName];
            }),
        // The entries of a directory.
        readEntries: onEntry('readEntries'),
        // Free bytes where the persistent files are.
        getFreeDiskSpace: function() { return call('getFreeDiskSpace').then(Number); },
        // Whether an absolute path of the application's folders is a file (or a directory).
        testFileExists: function(path) { return call('testFileExists', [path]).then(Boolean); },
        testDirectoryExists: function(
            path) { return call('testDirectoryExists', [path]).then(Boolean); },
        // Reads the bytes from options.start (default 0) to options.end, exclusive (default, or
        // negative: to the end of the file).
        readAsText:
            onEntry('readAsText', function(options) { return ['UTF-8'].concat(range(options)); }),
        readAsDataURL: onEntry('readAsDataURL', range),
        readAsArrayBuffer: onEntry('readAsArrayBuffer', range),
        readAsBinaryString: onEntry('readAsBinaryString', range),
        // Writes text (UTF-8) or bytes at `position` (default 0); the number of bytes written.
        write: onEntry(
            'write',
            function(data, position) {
                return [data, position || 0];
            }),
        // Cuts the file to `length` bytes; the new length.
        truncate: onEntry('truncate', function(length) { return [length]; })
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

// marletServices.localStorage: the copy of the web storage kept out of the backups
// (BackupWebStorage "local") (service "LocalStorage").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before local_storage.js');
}
var api = services.define('localStorage', 'LocalStorage', function(plugin) {
    // The plugin answers once per store it copied and nothing when no copy was due, so the
    // promise takes the first answer, or null once `timeout` milliseconds have passed without
    // one. The copies are made whatever the page waits for.
    var DEFAULT_TIMEOUT = 5000;
    function copy(action) {
        return function(options) {
            var timeout =
                options && options.timeout !== undefined ? options.timeout : DEFAULT_TIMEOUT;
            if (typeof timeout !== 'number' || !(timeout >= 0)) {
                return Promise.reject(new TypeError('localStorage.' + action + ': timeout in ms'));
            }
            return new Promise(function(resolve, reject) {
                var timer = setTimeout(function() { resolve(null); }, timeout);
                plugin.call(action).then(
                    function(message) {
                        clearTimeout(timer);
                        resolve(message);
                    },
                    function(message) {
                        clearTimeout(timer);
                        reject(new Error(String(message)));
                    });
            });
        };
    }
    return {
        // Refreshes the copy in Documents/Backups: "Backed up: localStorage", ...
        backup: copy('backup'),
        // Puts the copy back where the web view keeps its stores: "Restored: localStorage", ...
        restore: copy('restore')
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

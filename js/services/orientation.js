// marletServices.orientation: locking the screen to some orientations (service
// "ScreenOrientation").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before orientation.js');
}
var api = services.define('orientation', 'ScreenOrientation', function(plugin) {
    // The plugin's mask bits.
    var BITS =
        {'portrait': 1, 'portrait-upside-down': 2, 'landscape-left': 4, 'landscape-right': 8};
    var ALL = 15;
    function maskOf(orientations) {
        var list = Array.isArray(orientations) ? orientations : [orientations];
        var mask = 0;
        list.forEach(function(name) {
            if (!Object.prototype.hasOwnProperty.call(BITS, name)) {
                throw new TypeError(
                    'orientation.lock: unknown orientation ' + String(name) + ' (' +
                    Object.keys(BITS).join(', ') + ')');
            }
            mask |= BITS[name];
        });
        if (mask === 0) {
            throw new TypeError('orientation.lock: name at least one orientation');
        }
        return mask;
    }
    return {
        orientations: Object.freeze(Object.keys(BITS)),
        // Allows only these orientations and turns the screen to one of them; naming all four
        // unlocks. Rejects with the plugin's message when the screen cannot be locked.
        lock: function(orientations) {
            var mask;
            try {
                mask = maskOf(orientations);
            } catch (e) {
                return Promise.reject(e);
            }
            return plugin.call('screenOrientation', [mask]).then(function() {});
        },
        // Every orientation again; the screen returns to the one it had before the first lock.
        unlock: function() { return plugin.call('screenOrientation', [ALL]).then(function() {}); }
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

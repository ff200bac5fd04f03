// marletServices.statusBar: the status bar across the top of the screen (service "StatusBar").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before status_bar.js');
}
var api = services.define('statusBar', 'StatusBar', function(plugin) {
    // Only the events are answered: every other action settles once sent.
    // The events come to the callback of "_ready", sent with the first listener: the bar's
    // visibility at once and at each change, and taps.
    var subscribe = plugin.events('_ready');
    // The visibility last heard, kept for listeners that come after it was sent.
    var visible;
    var recording = false;
    function record() {
        if (!recording) {
            recording = true;
            subscribe(function(message) {
                if (typeof message === 'boolean') {
                    visible = message;
                }
            });
        }
    }
    function on(kind) {
        return function(listener) {
            if (typeof listener !== 'function') {
                throw new TypeError('marletServices.statusBar: the listener must be a function');
            }
            record();
            var listening = true;
            var unsubscribe = subscribe(function(message) {
                if (kind === 'visibility' && typeof message === 'boolean') {
                    listener(message);
                } else if (kind === 'tap' && message && message.type === 'tap') {
                    listener();
                }
            });
            if (kind === 'visibility' && visible !== undefined) {
                // As an event would come: after the caller's turn, unless removed meanwhile.
                var current = visible;
                Promise.resolve().then(function() {
                    if (listening) {
                        listener(current);
                    }
                });
            }
            return function() {
                listening = false;
                unsubscribe();
            };
        };
    }
    return {
        // Whether the web view lies under the bar (true) or starts below it.
        overlaysWebView: function(
            overlays) { return plugin.send('overlaysWebView', [!!overlays]); },
        styleDefault: function() { return plugin.send('styleDefault'); },
        styleLightContent: function() { return plugin.send('styleLightContent'); },
        styleBlackTranslucent: function() { return plugin.send('styleBlackTranslucent'); },
        styleBlackOpaque: function() { return plugin.send('styleBlackOpaque'); },
        // A colour name such as "red", "darkGray" or "clear".
        backgroundColorByName: function(name) {
            return typeof name === 'string' ?
                plugin.send('backgroundColorByName', [name]) :
                Promise.reject(new TypeError('statusBar.backgroundColorByName: a colour name'));
        },
        // "#RRGGBB".
        backgroundColorByHexString: function(hex) {
            return typeof hex === 'string' && /^#[0-9a-fA-F]{6}$/.test(hex) ?
                plugin.send('backgroundColorByHexString', [hex]) :
                Promise.reject(new TypeError(
                    'statusBar.backgroundColorByHexString: a colour "#RRGGBB", not ' + hex));
        },
        hide: function() { return plugin.send('hide'); },
        show: function() { return plugin.send('show'); },
        // listener(visible) now and at every change; returns a function that removes it.
        onVisibilityChange: on('visibility'),
        // listener() when the user taps the bar; returns a function that removes it.
        onTap: on('tap')
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

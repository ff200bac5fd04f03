// marletServices.audioRoute: where the game's sound goes (service "AudioRoute").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before audio_route.js');
}
var api = services.define('audioRoute', 'AudioRoute', function(plugin) {
    var subscribe = plugin.events('setRouteChangeCallback');
    return {
        // The outputs of the current route: "builtin-speaker", "headphones", "bluetooth-a2dp" ...
        currentOutputs: function() { return plugin.call('currentOutputs'); },
        // "speaker" forces the built-in speaker; "default" (any other text) removes the override.
        // Rejects with the system's message.
        overrideOutput: function(output) {
            if (typeof output !== 'string') {
                return Promise.reject(
                    new TypeError('audioRoute.overrideOutput: "speaker" or "default"'));
            }
            return plugin.call('overrideOutput', [output]).then(function() {});
        },
        // listener(reason) at each route change ("new-device-available",
        // "old-device-unavailable", ...); returns a function that removes it.
        onRouteChange: function(listener) { return subscribe(listener); }
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

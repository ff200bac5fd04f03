// marletServices.splashScreen: the launch image over the page (service "SplashScreen").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before splash_screen.js');
}
var api = services.define('splashScreen', 'SplashScreen', function(plugin) {
    // The plugin answers neither: each settles once sent.
    return {
        show: function() { return plugin.send('show'); },
        // Fades the launch image out (FadeSplashScreen, FadeSplashScreenDuration).
        hide: function() { return plugin.send('hide'); }
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

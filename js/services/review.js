// marletServices.review: the system's prompt to rate the game (service "InAppRatingsReview").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before review.js');
}
var api = services.define('review', 'InAppRatingsReview', function(plugin) {
    return {
        // The system decides whether the prompt shows; nothing is answered: settles once sent.
        requestReview: function() { return plugin.send('requestReview'); }
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

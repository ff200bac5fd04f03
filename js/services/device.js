// marletServices.device: what the device is (service "Device").
(function(root) {
'use strict';
var services =
    root.marletServices || (typeof require === 'function' ? require('./services.js') : undefined);
if (!services) {
    throw new Error('marletServices: load services.js before device.js');
}
var api = services.define('device', 'Device', function(plugin) {
    return {
        // {manufacturer, model, platform, version, uuid, marlet, isVirtual}; never fails.
        getInfo: function() { return plugin.call('getDeviceInfo'); }
    };
});
if (typeof module === 'object' && module && module.exports) {
    module.exports = api;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

// What every service module shares: the namespace `marletServices` the modules attach to, and
// the three ways a module talks to its plugin through the page bridge (marlet.js, loaded
// before). A plain script that also runs as an ES module (services.mjs imports it) and under
// Node's require, for the tests.
(function(root) {
'use strict';

if (root.marletServices && root.marletServices.define) {
    if (typeof module === 'object' && module && module.exports) {
        module.exports = root.marletServices;
    }
    return;
}

// Read at each command, so that the modules may load before marlet.js.
function bridge() {
    var marlet = root.marlet;
    if (!marlet || typeof marlet.exec !== 'function') {
        throw new Error('marletServices: marlet.js is not loaded');
    }
    return marlet;
}

function client(service) {
    // A command the plugin answers once: its message, or a rejection with what the error
    // callback got (a message, or the plugin's own value such as a file error code).
    function call(action, args) {
        return new Promise(function(
            resolve, reject) { bridge().exec(resolve, reject, service, action, args || []); });
    }

    // A command the plugin never answers: settled once it is sent.
    function send(action, args) {
        return new Promise(function(resolve) {
            bridge().exec(null, null, service, action, args || []);
            resolve();
        });
    }

    // A command whose callback the plugin keeps for its events: sent with the first listener,
    // once; every message goes to every listener. Returns subscribe(listener) -> unsubscribe.
    function events(action, args) {
        var listeners = [];
        var registered = false;
        function deliver(message) {
            listeners.slice().forEach(function(listener) {
                try {
                    listener(message);
                } catch (e) {
                    console.error('marletServices: error in a ' + service + ' listener: ' + e);
                }
            });
        }
        return function subscribe(listener) {
            if (typeof listener !== 'function') {
                throw new TypeError(
                    'marletServices.' + service + ': the listener must be a function');
            }
            listeners.push(listener);
            if (!registered) {
                bridge().exec(deliver, function(message) {
                    console.error(
                        'marletServices: ' + service + '.' + action + ' failed: ' + message);
                }, service, action, args || []);
                registered = true;
            }
            return function unsubscribe() {
                var at = listeners.indexOf(listener);
                if (at >= 0) {
                    listeners.splice(at, 1);
                }
            };
        };
    }

    return {call: call, send: send, events: events};
}

var services = {};
Object.defineProperty(services, 'define', {
    // Builds a module with the client of its service and attaches it under its name.
    value: function define(name, service, build) {
        if (!Object.prototype.hasOwnProperty.call(services, name)) {
            services[name] = Object.freeze(build(client(service)));
        }
        return services[name];
    }
});
root.marletServices = services;
if (typeof module === 'object' && module && module.exports) {
    module.exports = services;
}
})(typeof globalThis !== 'undefined' ? globalThis : window);

// The starter: asks the native side about the device through the Device service's module, shows
// the answer and prints a ready line on the terminal. Replace it with your game.
(function () {
    'use strict';

    const status = document.getElementById('status');
    const details = document.getElementById('device');

    // One line on the terminal that runs `marlet run`, through the Console plugin.
    function log(message) {
        marlet.exec(null, null, 'Console', 'logLevel', ['LOG', message]);
    }

    function show(info) {
        for (const key of ['model', 'platform', 'version', 'uuid']) {
            const term = document.createElement('dt');
            term.textContent = key;
            const value = document.createElement('dd');
            value.textContent = String(info[key]);
            details.append(term, value);
        }
    }

    document.addEventListener('deviceready', () => {
        marletServices.device.getInfo()
            .then((info) => {
                status.textContent = 'The bridge works: the device answered.';
                show(info);
                log(`Ready: ${document.title} on ${info.platform} ${info.version} (${info.model})`);
            })
            .catch((message) => {
                status.textContent = 'The device did not answer: ' + message;
                log('Starter failed: ' + message);
            });
    });
})();

'use strict';
// Each figure is reported as one line: "BENCH <name> <count> <milliseconds>".
const WARM_UP = 200;
const ROUND_TRIPS = 3000;
const BURST = 20000;

const channels = window.webkit && window.webkit.messageHandlers;
const raw = channels && channels.bench;

function report(name, count, milliseconds) {
    const line = 'BENCH ' + name + ' ' + count + ' ' + milliseconds.toFixed(1);
    if (raw) {
        raw.postMessage(['report', line]);
    } else {
        marlet.exec(null, null, 'Console', 'logLevel', ['LOG', line]);
    }
}

// Raw WebKitGTK: the native program answers every message with one evaluation.
let phase = null;

window.rawRoundTrips = function(name, count) {
    phase = {name: name, done: 0, count: count, start: performance.now()};
    raw.postMessage(['ping']);
};

window.rawPong = function() {
    if (++phase.done < phase.count) {
        raw.postMessage(['ping']);
    } else {
        report(phase.name, phase.count, performance.now() - phase.start);
    }
};

window.rawBurst = function(count) {
    phase = {done: 0, count: count, start: performance.now()};
    for (let i = 0; i < count; i++) {
        raw.postMessage(['burst', i]);
    }
};

window.rawAnswer = function(i) {
    if (++phase.done === phase.count) {
        report('burst', phase.count, performance.now() - phase.start);
    }
};

// Marlet: calls to a native action that answers at once.
async function roundTrips(name, count) {
    const start = performance.now();
    for (let i = 0; i < count; i++) {
        await marlet.call('Echo', 'echo', [i]);
    }
    report(name, count, performance.now() - start);
}

async function burst(count) {
    const start = performance.now();
    const calls = [];
    for (let i = 0; i < count; i++) {
        calls.push(marlet.call('Echo', 'echo', [i]));
    }
    await Promise.all(calls);
    report('burst', count, performance.now() - start);
}

if (!raw) {
    document.addEventListener('deviceready', async () => {
        await roundTrips('warmup', WARM_UP);
        await roundTrips('roundtrips', ROUND_TRIPS);
        await burst(BURST);
        report('done', 0, 0);
    });
}

window.benchSizes = {warmUp: WARM_UP, roundTrips: ROUND_TRIPS, burst: BURST};

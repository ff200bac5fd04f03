'use strict';
// What the test reads of a game: one line once it has drawn its level and started its sound,
// with the best score of the run before, which it keeps in localStorage.
window.gameReport = function (engine, facts) {
    const ready = new Promise((resolve) => document.addEventListener('deviceready', resolve));
    const before = Number(localStorage.getItem('best') || 0);
    localStorage.setItem('best', String(Math.max(before, facts.coins)));
    const text = Object.keys(facts).map((key) => key + '=' + facts[key]).join(' ');
    ready.then(() => marlet.exec(null, null, 'Console', 'logLevel',
                                 ['LOG', 'E2E game ' + engine + ' ' + text + ' best-before=' + before]));
};

// The coin sound through Web Audio, started at load: 'running' when it plays.
window.playSound = async function (bytes) {
    const context = new AudioContext();
    const buffer = await context.decodeAudioData(bytes);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start();
    if (context.state !== 'running') {
        await Promise.race([context.resume(), new Promise((resolve) => setTimeout(resolve, 2000))]);
    }
    return context.state;
};

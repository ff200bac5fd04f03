'use strict';
// Moving files between the page and the file service. Each measurement is reported as one
// line: "BENCH <name> <bytes> <milliseconds>".
const RUNS = 5;
const LARGE = 16 << 20;
const TEXT = 1 << 20;
const binaryUrl = 'mltfile://localhost/persistent/bench.bin';
const textUrl = 'mltfile://localhost/persistent/bench.txt';

const file = (action, args) => marlet.call('File', action, args);

function report(name, bytes, milliseconds) {
    marlet.exec(null, null, 'Console', 'logLevel',
                ['LOG', 'BENCH ' + name + ' ' + bytes + ' ' + milliseconds.toFixed(1)]);
}

async function timeOnce(name, bytes, run) {
    const start = performance.now();
    const size = await run();
    const elapsed = performance.now() - start;
    if (size !== bytes) {
        report('error-' + name, size, 0);
    }
    report(name, bytes, elapsed);
}

async function timed(name, bytes, run) {
    for (let i = 0; i < RUNS; i++) {
        await timeOnce(name, bytes, run);
    }
}

// Each measurement RUNS times, taking turns: the page's first large reads are slower (its
// buffers and compiled code warm up), and measurements run one after the other would give
// that to whichever came first.
async function timedInTurns(bytes, runs) {
    for (let i = 0; i < RUNS; i++) {
        for (const [name, run] of Object.entries(runs)) {
            await timeOnce(name, bytes, run);
        }
    }
}

document.addEventListener('deviceready', async () => {
    const data = new Uint8Array(LARGE).map((_, i) => (i * 7919) & 0xff);
    await timed('write', LARGE, async () => {
        await file('write', [binaryUrl, data.buffer, 0]);
        return LARGE;
    });
    // The same file from the local server, which serves the data container.
    const path = await file('_getLocalFilesystemPath', [binaryUrl]);
    const served = location.origin + encodeURI(path);
    await timedInTurns(LARGE, {
        readAsArrayBuffer: async () =>
            (await file('readAsArrayBuffer', [binaryUrl, 0, -1])).byteLength,
        fetch: async () => {
            const response = await fetch(served, {cache: 'no-store'});
            return (await response.arrayBuffer()).byteLength;
        },
    });
    await file('write', [textUrl, 'x'.repeat(TEXT), 0]);
    await timed('readAsText', TEXT,
                async () => (await file('readAsText', [textUrl, 'UTF-8', 0, -1])).length);
    report('done', 0, 0);
});

// Preloaded by the test run (node --require): removes every built-in global and member that the
// lowest supported Node.js (builtins.json) does not have, so a test or script that relies on a
// newer one fails here, on any newer Node, as it would on Debian's.
'use strict';
const builtins = require('./builtins.json');
const intrinsics = require('./intrinsics.js');

const [major] = process.versions.node.split('.').map(Number);
if (major < Number(builtins.node.split('.')[0])) {
    throw new Error(`Node.js ${builtins.node.split('.')[0]} or newer is needed, this is ${process.versions.node}`);
}

function keepOnly(object, allowed) {
    const keep = new Set(allowed);
    for (const name of Object.getOwnPropertyNames(object)) {
        if (!keep.has(name)) Reflect.deleteProperty(object, name);  // some are not configurable
    }
}

const globals = Object.fromEntries(builtins.globals.map((name) => [name, globalThis[name]]));
for (const [name, members] of Object.entries(builtins.members)) {
    const [owner, prototype] = name.split('.');
    const object = prototype ? globals[owner]?.prototype : globals[owner];
    if ((typeof object !== 'function' && typeof object !== 'object') || object === null) continue;
    keepOnly(object, members);
}
for (const [name, object] of Object.entries(intrinsics())) keepOnly(object, builtins.members[name]);
keepOnly(globalThis, builtins.globals);

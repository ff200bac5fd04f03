// Writes builtins.json: the built-in globals of the Node.js this runs on, with the own properties
// of each and of its prototype. Run it with the lowest Node.js the project supports (Debian 12's):
//   node js/lowest-node/record.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const intrinsics = require('./intrinsics.js');

const names = (object) => Object.getOwnPropertyNames(object).sort();
const builtins = {node: process.versions.node, globals: names(globalThis), members: {}};
for (const name of builtins.globals) {
    const value = globalThis[name];
    if ((typeof value !== 'function' && typeof value !== 'object') || value === null) continue;
    builtins.members[name] = names(value);
    if (typeof value === 'function' && value.prototype) {
        builtins.members[`${name}.prototype`] = names(value.prototype);
    }
}
for (const [name, value] of Object.entries(intrinsics())) builtins.members[name] = names(value);
fs.writeFileSync(path.join(__dirname, 'builtins.json'), JSON.stringify(builtins, null, 1) + '\n');

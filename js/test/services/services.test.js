'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {makePage} = require('../fake_page');

const SERVICES = path.join(__dirname, '..', '..', 'services');
const MODULES = {
    device: 'device',
    file: 'file',
    splash_screen: 'splashScreen',
    status_bar: 'statusBar',
    orientation: 'orientation',
    audio_route: 'audioRoute',
    review: 'review',
    local_storage: 'localStorage',
};

test('as plain scripts, the modules attach to marletServices and talk through marlet', () => {
    // A page's global scope, without Node's module or require.
    const page = makePage();
    const context = vm.createContext({marlet: page.window.marlet, console});
    const load = (name) => vm.runInContext(
        fs.readFileSync(path.join(SERVICES, name + '.js'), 'utf8'), context, {filename: name});
    load('services');
    for (const file of Object.keys(MODULES)) {
        load(file);
    }
    assert.deepEqual(Object.keys(context.marletServices).sort(), Object.values(MODULES).sort());
    assert.ok(Object.isFrozen(context.marletServices.device));
    context.marletServices.device.getInfo();
    assert.deepEqual(page.posts.at(-1).slice(1), ['Device', 'getDeviceInfo', []]);
});

test('a module loaded before services.js says what is missing', () => {
    const context = vm.createContext({});
    assert.throws(
        () => vm.runInContext(fs.readFileSync(path.join(SERVICES, 'device.js'), 'utf8'), context),
        /load services\.js before device\.js/);
});

test('as ES modules, each default export is the module of the namespace', async () => {
    const namespace = (await import(path.join(SERVICES, 'services.mjs'))).default;
    for (const [file, name] of Object.entries(MODULES)) {
        const loaded = await import(path.join(SERVICES, file + '.mjs'));
        assert.equal(loaded.default, namespace[name], file);
        assert.equal(typeof loaded.default, 'object', file);
    }
});

test('without marlet.js a command rejects (or throws for events) and names it', async () => {
    delete globalThis.marlet;
    const device = require('../../services/device.js');
    await assert.rejects(device.getInfo(), /marlet\.js is not loaded/);
    const statusBar = require('../../services/status_bar.js');
    assert.throws(() => statusBar.onTap(() => {}), /marlet\.js is not loaded/);
});

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answerLast} = require('./service_page');
const device = require('../../services/device.js');

test('getInfo asks Device.getDeviceInfo and resolves with the record', async () => {
    const page = servicePage();
    const info = device.getInfo();
    assert.deepEqual(
        lastCommand(page),
        {...lastCommand(page), service: 'Device', action: 'getDeviceInfo', args: []});
    const record = {
        manufacturer: 'Apple',
        model: 'x86_64',
        platform: 'iOS',
        version: '12.4',
        uuid: 'A-B',
        marlet: '4.5.3',
        isVirtual: false
    };
    await answerLast(page, 1, record);
    assert.deepEqual(await info, record);
});

test('a bridge failure (no Device feature) rejects with its message', async () => {
    const page = servicePage();
    const info = device.getInfo();
    const infoChecked = assert.rejects(info, (message) => message.startsWith('Class not found'));
    await answerLast(page, 2, 'Class not found: no plugin for service \'Device\'');
    await infoChecked;
});

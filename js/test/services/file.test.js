'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand, answerLast} = require('./service_page');
const file = require('../../services/file.js');

const ROOT = {
    isFile: false,
    isDirectory: true,
    name: '/',
    fullPath: '/',
    filesystemName: 'persistent',
    nativeURL: 'file:///data/Documents/'
};
const SAVE = {
    isFile: true,
    isDirectory: false,
    name: 'save #1.json',
    fullPath: '/games/save #1.json',
    filesystemName: 'persistent',
    nativeURL: 'file:///data/Documents/games/save%20%231.json'
};
const SAVE_URL = 'mltfile://localhost/persistent/games/save%20%231.json';

test('entries become their mltfile URL; URLs stay as they are', () => {
    assert.equal(file.toURL(SAVE), SAVE_URL);
    assert.equal(file.toURL(ROOT), 'mltfile://localhost/persistent/');
    // A photo-library entry keeps the query that names the picture.
    assert.equal(
        file.toURL({filesystemName: 'assets-library', fullPath: '/asset/asset.PNG?id=7f&ext=PNG'}),
        'mltfile://localhost/assets-library/asset/asset.PNG?id=7f&ext=PNG');
    assert.equal(file.toURL('mltfile://localhost/temporary/a'), 'mltfile://localhost/temporary/a');
    assert.throws(() => file.toURL({name: 'x'}), TypeError);
});

test(
    'each action sends its arguments and resolves with the answer as the page wants it',
    async () => {
        const bytes = new Uint8Array([104, 105]);
        const cases = [
            [
                () => file.requestFileSystem(1), 'requestFileSystem', [1, 0],
                {name: 'persistent', root: ROOT}
            ],
            [() => file.requestAllFileSystems(), 'requestAllFileSystems', [], [ROOT]],
            [() => file.requestAllPaths(), 'requestAllPaths', [], {tempDirectory: 'file:///tmp/'}],
            [
                () => file.resolveLocalFileSystemURI(SAVE_URL), 'resolveLocalFileSystemURI',
                [SAVE_URL], SAVE
            ],
            [
                () => file.getFile(ROOT, 'games/save #1.json', {create: true}), 'getFile',
                ['mltfile://localhost/persistent/', 'games/save #1.json', {create: true}], SAVE
            ],
            [
                () => file.getDirectory(ROOT, 'games'), 'getDirectory',
                ['mltfile://localhost/persistent/', 'games', {}], ROOT
            ],
            [() => file.getParent(SAVE), 'getParent', [SAVE_URL], ROOT],
            [() => file.getFileMetadata(SAVE), 'getFileMetadata', [SAVE_URL], {size: 2}],
            [
                () => file.setExcludedFromBackup(SAVE, true), 'setMetadata',
                [SAVE_URL, {'com.apple.MobileBackup': 1}], null
            ],
            [() => file.remove(SAVE), 'remove', [SAVE_URL], null],
            [
                () => file.removeRecursively(ROOT), 'removeRecursively',
                ['mltfile://localhost/persistent/'], null
            ],
            [
                () => file.copyTo(SAVE, ROOT), 'copyTo',
                [SAVE_URL, 'mltfile://localhost/persistent/'], SAVE
            ],
            [
                () => file.moveTo(SAVE, ROOT, 'b.json'), 'moveTo',
                [SAVE_URL, 'mltfile://localhost/persistent/', 'b.json'], SAVE
            ],
            [
                () => file.readEntries(ROOT), 'readEntries', ['mltfile://localhost/persistent/'],
                [SAVE]
            ],
            [() => file.readAsText(SAVE), 'readAsText', [SAVE_URL, 'UTF-8', 0, -1], 'hi'],
            [
                () => file.readAsDataURL(SAVE, {start: 1}), 'readAsDataURL', [SAVE_URL, 1, -1],
                'data:application/json;base64,aQ=='
            ],
            [
                () => file.readAsBinaryString(SAVE, {end: 1}), 'readAsBinaryString',
                [SAVE_URL, 0, 1], 'h'
            ],
            [() => file.write(SAVE, 'hi'), 'write', [SAVE_URL, 'hi', 0], 2],
            [() => file.truncate(SAVE, 1), 'truncate', [SAVE_URL, 1], 1],
        ];
        for (const [act, action, args, message] of cases) {
            const page = servicePage();
            const done = act();
            assert.deepEqual(
                lastCommand(page), {...lastCommand(page), service: 'File', action, args}, action);
            await answerLast(page, 1, message);
            assert.deepEqual(await done, message, action);
        }

        // Numbers and flags come as the plugin sends them and go to the page as it reads them.
        const conversions = [
            [() => file.getFreeDiskSpace(), '123456789', 123456789],
            [() => file.testFileExists('/data/Documents/a'), 1, true],
            [() => file.testDirectoryExists('/data/Documents'), 0, false],
        ];
        for (const [act, message, expected] of conversions) {
            const page = servicePage();
            const done = act();
            await answerLast(page, 1, message);
            assert.equal(await done, expected);
        }

        // Bytes travel as binary in both directions.
        const page = servicePage();
        const written = file.write(SAVE, bytes, 4);
        assert.deepEqual(
            lastCommand(page).args, [SAVE_URL, {MLTType: 'ArrayBuffer', data: 'aGk='}, 4]);
        await answerLast(page, 1, 2);
        assert.equal(await written, 2);
        const read = file.readAsArrayBuffer(SAVE);
        await answerLast(page, 1, {MLTType: 'ArrayBuffer', data: 'aGk='});
        assert.deepEqual(new Uint8Array(await read), bytes);
    });

test('failures reject with a FileError carrying the code, or the plugin\'s text', async () => {
    const page = servicePage();
    const missing = file.getFile(ROOT, 'none.json');
    const missingChecked = assert.rejects(
        missing,
        (error) => error instanceof file.FileError && error instanceof Error &&
            error.code === file.FileError.NOT_FOUND_ERR && error.name === 'FileError' &&
            /NOT_FOUND_ERR/.test(error.message));
    await answerLast(page, 9, 1);
    await missingChecked;
    const refused = file.write(SAVE, 'x', 'far');
    const refusedChecked = assert.rejects(
        refused, (error) => error.code === 0 && error.message === 'Invalid parameter type');
    await answerLast(page, 9, 'Invalid parameter type');
    await refusedChecked;
    const unmarked = file.setExcludedFromBackup(SAVE, false);
    const unmarkedChecked = assert.rejects(unmarked, (error) => error.code === 0);
    await answerLast(page, 9, null);
    await unmarkedChecked;
    // Refused in the page: nothing sent.
    const before = page.posts.length;
    await assert.rejects(file.remove(42), TypeError);
    await assert.rejects(file.write(SAVE, () => {}), TypeError);
    assert.equal(page.posts.length, before);
});

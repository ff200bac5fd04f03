'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {SCRIPT_SOURCE, makePage, evaluate, answer, tick} = require('./fake_page');

const PATH_STATEMENT = 'var pathPrefix = findMarletPath();';

test('deviceready is raised once, and a listener added afterwards still runs', async () => {
    const page = makePage();
    const calls = [];
    page.document.addEventListener('deviceready', (e) => calls.push(['early', e.type]));
    assert.deepEqual(calls, [], 'raised in a later turn, after the page scripts');
    await tick();
    assert.deepEqual(calls, [['early', 'deviceready']]);

    page.document.addEventListener(
        'deviceready', {handleEvent: (e) => calls.push(['late', e.type])});
    await tick();
    await tick();
    assert.deepEqual(calls, [['early', 'deviceready'], ['late', 'deviceready']]);
});

test('deviceready waits for the document while it is still loading', async () => {
    const page = makePage({readyState: 'loading'});
    let fired = 0;
    page.document.addEventListener('deviceready', () => fired++);
    await tick();
    assert.equal(fired, 0);
    page.document.dispatchEvent(new Event('DOMContentLoaded'));
    assert.equal(fired, 1);
});

test('the open-URL delivery statement reaches handleOpenURL after deviceready', async () => {
    const page = makePage();
    await tick();
    const opened = [];
    const statement =
        'document.addEventListener(\'deviceready\',function(){if (typeof handleOpenURL ' +
        '=== \'function\') { handleOpenURL("game://level/3");}});';
    evaluate(page, statement, {handleOpenURL: (url) => opened.push(url)});
    evaluate(page, statement);  // a page without the function: nothing happens
    await tick();
    assert.deepEqual(opened, ['game://level/3']);
});

test('life-cycle statements raise document events with their bubbling and data', () => {
    const page = makePage();
    const seen = [];
    for (const name of ['resign', 'pause', 'resume', 'active', 'custom']) {
        page.document.addEventListener(name, (e) => seen.push([e.type, e.bubbles, e.level]));
    }
    evaluate(page, 'marlet.fireDocumentEvent(\'resign\');');
    evaluate(page, 'marlet.fireDocumentEvent(\'pause\', null, true);');
    evaluate(page, 'marlet.fireDocumentEvent(\'resume\');');
    evaluate(page, 'marlet.fireDocumentEvent(\'active\');');
    page.window.marlet.fireDocumentEvent('custom', {level: 3, type: 'spoofed'});
    assert.deepEqual(seen, [
        ['resign', false, undefined],
        ['pause', true, undefined],
        ['resume', false, undefined],
        ['active', false, undefined],
        ['custom', false, 3],
    ]);
});

test('page scripts cannot replace the bridge', () => {
    const page = makePage();
    const {window} = page;
    const original = window.marlet;
    assert.throws(() => {
        window.marlet = {};
    }, TypeError);
    assert.throws(() => Object.defineProperty(window, 'marlet', {value: {}}), TypeError);
    assert.throws(() => delete window.marlet, TypeError);
    assert.throws(() => {
        window.marlet.exec = () => {};
    }, TypeError);
    assert.throws(() => {
        window.marlet.require('marlet/exec').nativeCallback = () => {};
    }, TypeError);
    assert.throws(() => {
        window.TazelStopScroll.fire = () => {};
    }, TypeError);
    assert.equal(window.marlet, original);
    assert.throws(() => window.marlet.require('marlet/other'), /no module named marlet\/other/);
});

test('loading the script a second time keeps the first bridge and its callbacks', () => {
    const page = makePage();
    const first = page.window.marlet;
    const received = [];
    first.exec((m) => received.push(m), null, 'Device', 'getInfo', []);
    assert.doesNotThrow(() => page.load());
    assert.equal(page.window.marlet, first);
    answer(page, page.posts[0][0], 1, 'kept');
    assert.deepEqual(received, ['kept']);
});

test('pathPrefix: the statement an engine replaces, and the folder of the script otherwise', () => {
    assert.equal(
        SCRIPT_SOURCE.split(PATH_STATEMENT).length, 2, 'the statement appears exactly once');
    const cases = [
        [
            {scriptSrc: 'http://localhost:8080/App/www/marlet.js?v=2#x'},
            'http://localhost:8080/App/www/'
        ],
        [{scriptSrc: 'file:///var/app/www/js/marlet.js'}, 'file:///var/app/www/js/'],
        [{}, ''],
        [
            {
                source: SCRIPT_SOURCE.replace(
                    PATH_STATEMENT, 'var pathPrefix = \'http://localhost:8080/App/www/\';')
            },
            'http://localhost:8080/App/www/'
        ],
    ];
    for (const [options, expected] of cases) {
        assert.equal(makePage(options).window.marlet.pathPrefix, expected, JSON.stringify(options));
    }
});

test(
    'TazelStopScroll: stop posts "stopScroll", and fire runs the callbacks waiting for it',
    async () => {
        const page = makePage();
        assert.doesNotThrow(
            () => evaluate(page, 'window.TazelStopScroll.fire()'), 'harmless with none');
        let stopped = 0;
        page.window.TazelStopScroll.stop(() => stopped++);
        assert.equal(page.stopScrollPosts.length, 1);
        assert.equal(stopped, 0);
        evaluate(page, 'window.TazelStopScroll.fire()');
        evaluate(page, 'window.TazelStopScroll.fire()');
        assert.equal(stopped, 1);

        const legacy = makePage({native: false});
        legacy.window.TazelStopScroll.stop(() => stopped++);
        await tick();
        assert.equal(stopped, 2, 'without the native handler there is nothing to wait for');
    });

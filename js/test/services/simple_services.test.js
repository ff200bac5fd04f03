// The services whose actions are never answered: splash screen, review, status bar actions.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {servicePage, lastCommand} = require('./service_page');
const splashScreen = require('../../services/splash_screen.js');
const review = require('../../services/review.js');
const statusBar = require('../../services/status_bar.js');

test('fire-and-forget actions settle once sent, and send no callback to keep', async () => {
    const cases = [
        [() => splashScreen.show(), 'SplashScreen', 'show', []],
        [() => splashScreen.hide(), 'SplashScreen', 'hide', []],
        [() => review.requestReview(), 'InAppRatingsReview', 'requestReview', []],
        [() => statusBar.overlaysWebView(0), 'StatusBar', 'overlaysWebView', [false]],
        [() => statusBar.overlaysWebView('yes'), 'StatusBar', 'overlaysWebView', [true]],
        [() => statusBar.styleDefault(), 'StatusBar', 'styleDefault', []],
        [() => statusBar.styleLightContent(), 'StatusBar', 'styleLightContent', []],
        [() => statusBar.styleBlackTranslucent(), 'StatusBar', 'styleBlackTranslucent', []],
        [() => statusBar.styleBlackOpaque(), 'StatusBar', 'styleBlackOpaque', []],
        [
            () => statusBar.backgroundColorByName('darkGray'), 'StatusBar', 'backgroundColorByName',
            ['darkGray']
        ],
        [
            () => statusBar.backgroundColorByHexString('#A0b1C2'), 'StatusBar',
            'backgroundColorByHexString', ['#A0b1C2']
        ],
        [() => statusBar.hide(), 'StatusBar', 'hide', []],
        [() => statusBar.show(), 'StatusBar', 'show', []],
    ];
    for (const [act, service, action, args] of cases) {
        const page = servicePage();
        assert.equal(await act(), undefined);
        assert.deepEqual(lastCommand(page), {id: 'INVALID', service, action, args});
    }
});

test('status bar colours of the wrong form reject without sending', async () => {
    const page = servicePage();
    for (const hex of ['FF0000', '#F00', '#FF000080', 255]) {
        await assert.rejects(statusBar.backgroundColorByHexString(hex), TypeError);
    }
    await assert.rejects(statusBar.backgroundColorByName(null), TypeError);
    assert.equal(page.posts.length, 0);
});

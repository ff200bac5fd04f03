// A fake page whose bridge the service modules use: the module under test sends through it,
// and the test answers as the native side would.
'use strict';

const {makePage, answer, tick} = require('../fake_page');

// A page with the native handlers; the modules find its bridge as the global `marlet`.
function servicePage() {
    const page = makePage();
    globalThis.marlet = page.window.marlet;
    return page;
}

// The last command sent: {id, service, action, args}.
function lastCommand(page) {
    const [id, service, action, args] = page.posts.at(-1);
    return {id, service, action, args};
}

// Answers the last command; resolves once the page has handled the answer.
async function answerLast(page, status, message, keepCallback = false) {
    answer(page, lastCommand(page).id, status, message, keepCallback);
    await tick();
}

module.exports = {
    servicePage,
    lastCommand,
    answerLast,
    answer,
    tick
};

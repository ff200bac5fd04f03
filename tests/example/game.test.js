// Rules of the example game: collisions, lanes, scoring, level progression and traffic.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const Lanes = require(path.join(__dirname, '..', '..', 'examples', 'game', 'www', 'game.js'));

// Deterministic random numbers (mulberry32), so traffic runs are repeatable.
function seeded(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A phone-sized game whose spawner never fires unless the test asks for it.
function quietGame() {
    const game = Lanes.createGame(375, 667, seeded(1));
    game.spawnTimer = Infinity;
    return game;
}

// Puts an item just above the car in the car's lane (or another lane), about to be hit.
function itemAboveCar(game, kind, lane = game.lane) {
    const item = {kind, lane, y: game.carY - Lanes.itemRect(game, {kind, lane, y: 0}).h - 1};
    game.items.push(item);
    return item;
}

// Runs frames of 1/60 s until the game has produced events of the type, or gives up.
function runUntil(game, type, limit = 600) {
    const seen = [];
    for (let i = 0; i < limit && !seen.some((e) => e.type === type); i++) {
        seen.push(...Lanes.step(game, 1 / 60));
    }
    return seen;
}

test('rectangles collide only when their areas overlap', () => {
    const a = {x: 0, y: 0, w: 10, h: 10};
    const cases = [
        [{x: 5, y: 5, w: 10, h: 10}, true, 'corner overlap'],
        [{x: 2, y: 2, w: 3, h: 3}, true, 'contained'],
        [{x: -5, y: -5, w: 30, h: 30}, true, 'containing'],
        [{x: 10, y: 0, w: 5, h: 10}, false, 'shared right edge'],
        [{x: 0, y: 10, w: 10, h: 5}, false, 'shared bottom edge'],
        [{x: 3, y: 11, w: 2, h: 2}, false, 'below'],
        [{x: -4, y: 3, w: 3, h: 2}, false, 'left'],
    ];
    for (const [b, expected, name] of cases) {
        assert.equal(Lanes.overlaps(a, b), expected, name);
        assert.equal(Lanes.overlaps(b, a), expected, `${name}, swapped`);
    }
});

test('levels start at their score thresholds and the last one goes on', () => {
    const last = Lanes.LEVELS.length;
    const cases = [
        [0, 1],
        [59, 1],
        [60, 2],
        [149, 2],
        [150, 3],
        [Lanes.LEVELS[last - 1].score - 1, last - 1],
        [Lanes.LEVELS[last - 1].score, last],
        [1e9, last],
    ];
    for (const [score, level] of cases) {
        assert.equal(Lanes.levelForScore(score), level, `score ${score}`);
    }
    for (let level = 2; level <= last; level++) {
        const before = Lanes.levelSettings(level - 1);
        const now = Lanes.levelSettings(level);
        assert.ok(now.speed > before.speed, `level ${level} is faster`);
        assert.ok(now.spawnEvery < before.spawnEvery, `level ${level} has denser traffic`);
    }
    assert.equal(Lanes.levelSettings(last + 5), Lanes.levelSettings(last));
});

test('pointers pick the lane under them; steering stays on the road', () => {
    const game = quietGame();
    const {x, w} = game.road;
    const cases = [
        [0, 0],
        [x + 1, 0],
        [x + w / 2, 1],
        [x + w - 1, 2],
        [game.width, 2],
    ];
    for (const [px, lane] of cases) {
        assert.equal(Lanes.laneAt(game, px), lane, `x ${px}`);
    }
    Lanes.setLane(game, 0);
    Lanes.steer(game, -1);
    assert.equal(game.lane, 0);
    Lanes.steer(game, 1);
    Lanes.steer(game, 1);
    Lanes.steer(game, 1);
    assert.equal(game.lane, 2);
});

test('the car glides to its new lane and then stops there', () => {
    const game = quietGame();
    Lanes.steer(game, 1);
    Lanes.step(game, 1 / 60);
    const target = Lanes.laneCenter(game, 2);
    assert.ok(game.carX > Lanes.laneCenter(game, 1) && game.carX < target, 'moving');
    for (let i = 0; i < 30; i++) {
        Lanes.step(game, 1 / 60);
    }
    assert.equal(game.carX, target);
});

test('a star in the lane scores ten points per level; one in another lane does not', () => {
    const game = quietGame();
    itemAboveCar(game, 'star', 0);
    const star = itemAboveCar(game, 'star');
    const events = runUntil(game, 'star');
    assert.deepEqual(events.filter((e) => e.type === 'star'), [{type: 'star', points: 10}]);
    assert.equal(game.score, 10);
    assert.ok(!game.items.includes(star), 'a caught star is gone');
    assert.equal(game.items.length, 1);

    game.level = 3;
    game.score = Lanes.LEVELS[2].score;
    itemAboveCar(game, 'star');
    runUntil(game, 'star');
    assert.equal(game.score, Lanes.LEVELS[2].score + 30);
});

test('passing traffic scores two points per level; a missed star scores nothing', () => {
    const game = quietGame();
    game.items.push(
        {kind: 'block', lane: 0, y: game.height - 2}, {kind: 'star', lane: 2, y: game.height - 2});
    const events = Lanes.step(game, 1 / 60);
    assert.deepEqual(events, [{type: 'dodge', points: 2}]);
    assert.equal(game.score, 2);
    assert.deepEqual(game.items, []);
});

test('a crash costs one life, then the car is safe for a moment', () => {
    const game = quietGame();
    itemAboveCar(game, 'block');
    const events = runUntil(game, 'crash');
    assert.equal(events.filter((e) => e.type === 'crash').length, 1);
    assert.equal(game.lives, Lanes.LIVES - 1);
    assert.ok(game.invulnerable > 0);

    itemAboveCar(game, 'block');
    for (let i = 0; i < 20; i++) {
        assert.ok(!Lanes.step(game, 1 / 60).some((e) => e.type === 'crash'), 'no crash while safe');
    }
    assert.equal(game.lives, Lanes.LIVES - 1);
});

test('the last life ends the game, which then stands still', () => {
    const game = quietGame();
    game.lives = 1;
    itemAboveCar(game, 'block');
    const events = runUntil(game, 'gameover');
    assert.deepEqual(events.slice(-2).map((e) => e.type), ['crash', 'gameover']);
    assert.equal(game.over, true);
    const frozen = JSON.stringify(game);
    assert.deepEqual(Lanes.step(game, 1 / 60), []);
    assert.equal(JSON.stringify(game), frozen);
});

test('reaching a threshold raises the level once, with one event per level passed', () => {
    const game = quietGame();
    game.score = Lanes.LEVELS[1].score - 10;
    itemAboveCar(game, 'star');
    let events = runUntil(game, 'level');
    assert.deepEqual(events.filter((e) => e.type === 'level'), [{type: 'level', level: 2}]);
    assert.equal(game.level, 2);
    events = runUntil(game, 'level', 60);
    assert.deepEqual(events.filter((e) => e.type === 'level'), []);

    // A score that jumps across two thresholds still announces each level.
    game.score = Lanes.LEVELS[3].score;
    events = Lanes.step(game, 1 / 60);
    assert.deepEqual(events.filter((e) => e.type === 'level').map((e) => e.level), [3, 4]);
});

test('a long frame moves things no further than a short one would allow', () => {
    const game = quietGame();
    const item = {kind: 'block', lane: 0, y: 0};
    game.items.push(item);
    Lanes.step(game, 5);  // a tab that slept for seconds
    assert.ok(item.y <= Lanes.levelSettings(1).speed / 20 + 1e-9, `moved ${item.y}`);
});

test('traffic never closes all three lanes at once', () => {
    for (const seed of [1, 2, 3, 42]) {
        const game = Lanes.createGame(375, 667, seeded(seed));
        game.lives = Infinity;
        game.score = Lanes.LEVELS.at(-1).score;  // fastest, densest traffic
        game.level = Lanes.LEVELS.length;
        let blocks = 0;
        for (let frame = 0; frame < 3000; frame++) {
            Lanes.step(game, 1 / 60);
            const cars = game.items.filter((item) => item.kind === 'block');
            blocks += cars.length;
            for (const a of cars) {
                for (const b of cars) {
                    for (const c of cars) {
                        if (new Set([a.lane, b.lane, c.lane]).size < 3) {
                            continue;
                        }
                        const spread = Math.max(a.y, b.y, c.y) - Math.min(a.y, b.y, c.y);
                        assert.ok(
                            spread >= Lanes.passGap(game),
                            `seed ${seed}: wall of traffic at frame ${frame}`);
                    }
                }
            }
        }
        assert.ok(blocks > 0, 'the run had traffic');
    }
});

test('the title screen names the device, or the desktop browser when none answered', () => {
    const cases = [
        [
            {model: 'iPhone10,3', platform: 'iOS', version: '16.2', manufacturer: 'Apple'},
            'iPhone10,3 · iOS 16.2'
        ],
        [{model: 'x86_64', platform: 'iOS'}, 'x86_64 · iOS'],
        [{model: 'iPad7,5'}, 'iPad7,5'],
        [null, 'desktop browser'],
        [undefined, 'desktop browser'],
        [{}, 'desktop browser'],
        [{model: ''}, 'desktop browser'],
        [{model: 42, version: '1'}, 'desktop browser'],
        ['iPhone', 'desktop browser'],
    ];
    for (const [info, line] of cases) {
        assert.equal(Lanes.deviceLine(info), line, JSON.stringify(info));
    }
});

test('a resized window keeps the car in its lane and the road centred', () => {
    const game = quietGame();
    Lanes.setLane(game, 2);
    Lanes.layout(game, 1024, 768);
    assert.equal(game.carX, Lanes.laneCenter(game, 2));
    assert.equal(game.road.x * 2 + game.road.w, 1024);
    assert.equal(game.carY + game.sizes.car.h < 768, true);
});

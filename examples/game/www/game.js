// Marlet Lanes: drive down a three-lane road, collect stars and dodge the traffic.
// The rules (layout, collisions, scoring, levels) are the pure object `Lanes`, which Node's tests
// load through the export at the end; the page part below only draws, reads input and talks to
// the native side.
'use strict';

const Lanes = (() => {
    const LANE_COUNT = 3;
    const LIVES = 3;
    const MAX_ROAD_WIDTH = 360;
    const CAR_SHIFT_SPEED = 900;  // px per second while changing lanes
    const INVULNERABLE_SECONDS = 1.5;
    // Longer frames (a background tab, an alert) are cut down so nothing jumps through the car.
    const MAX_STEP = 1 / 20;
    const STAR_POINTS = 10;
    const DODGE_POINTS = 2;

    // Level n starts once the score reaches LEVELS[n - 1].score; the last level goes on forever.
    // Each spawn is a row of one item, or of two in different lanes with pairChance.
    const LEVELS = [
        {score: 0, speed: 220, spawnEvery: 0.95, starChance: 0.45, pairChance: 0},
        {score: 60, speed: 260, spawnEvery: 0.8, starChance: 0.42, pairChance: 0.15},
        {score: 150, speed: 300, spawnEvery: 0.66, starChance: 0.4, pairChance: 0.2},
        {score: 280, speed: 340, spawnEvery: 0.55, starChance: 0.38, pairChance: 0.25},
        {score: 450, speed: 385, spawnEvery: 0.46, starChance: 0.36, pairChance: 0.3},
        {score: 650, speed: 430, spawnEvery: 0.39, starChance: 0.34, pairChance: 0.35},
        {score: 900, speed: 480, spawnEvery: 0.34, starChance: 0.32, pairChance: 0.4},
        {score: 1200, speed: 540, spawnEvery: 0.3, starChance: 0.3, pairChance: 0.45},
    ];

    function levelForScore(score) {
        let level = 1;
        while (level < LEVELS.length && score >= LEVELS[level].score) {
            level++;
        }
        return level;
    }

    function levelSettings(level) {
        return LEVELS[Math.min(Math.max(level, 1), LEVELS.length) - 1];
    }

    // Rectangles are {x, y, w, h} with (x, y) the top-left corner; shared edges do not collide.
    function overlaps(a, b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }

    // Sizes follow the lane width so a narrow window still leaves room to pass.
    function layout(game, width, height) {
        const roadWidth = Math.min(width - 16, MAX_ROAD_WIDTH);
        const laneWidth = roadWidth / LANE_COUNT;
        const carW = Math.min(52, laneWidth * 0.6);
        game.width = width;
        game.height = height;
        game.road = {x: (width - roadWidth) / 2, w: roadWidth};
        game.laneWidth = laneWidth;
        game.sizes = {
            car: {w: carW, h: carW * 1.6},
            star: {w: Math.min(34, laneWidth * 0.4), h: Math.min(34, laneWidth * 0.4)},
        };
        game.carY = height - game.sizes.car.h - 28;
        game.carX = laneCenter(game, game.lane);
    }

    function createGame(width, height, random = Math.random) {
        const game = {
            random,
            lane: 1,
            items: [],
            spawnTimer: 0.6,
            score: 0,
            level: 1,
            lives: LIVES,
            invulnerable: 0,
            distance: 0,
            over: false,
        };
        layout(game, width, height);
        return game;
    }

    function laneCenter(game, lane) { return game.road.x + game.laneWidth * (lane + 0.5); }

    // The lane under a pointer; points beside the road count as its outer lanes.
    function laneAt(game, x) {
        const lane = Math.floor((x - game.road.x) / game.laneWidth);
        return Math.min(Math.max(lane, 0), LANE_COUNT - 1);
    }

    function setLane(game, lane) { game.lane = Math.min(Math.max(lane, 0), LANE_COUNT - 1); }

    function steer(game, direction) { setLane(game, game.lane + direction); }

    function carRect(game) {
        // A little smaller than the drawing: grazing a corner should not cost a life.
        const {w, h} = game.sizes.car;
        const inset = w * 0.12;
        return {
            x: game.carX - w / 2 + inset,
            y: game.carY + inset,
            w: w - 2 * inset,
            h: h - 2 * inset
        };
    }

    function itemRect(game, item) {
        const size = game.sizes[item.kind === 'star' ? 'star' : 'car'];
        return {x: laneCenter(game, item.lane) - size.w / 2, y: item.y, w: size.w, h: size.h};
    }

    // Vertical room a car needs to slip between two blocks in neighbouring lanes.
    function passGap(game) { return game.sizes.car.h * 2.5; }

    // A block may not close the last open lane: if every other lane has a block near the top,
    // a star comes instead.
    function spawnItem(game, lane) {
        let kind = game.random() < levelSettings(game.level).starChance ? 'star' : 'block';
        if (kind === 'block') {
            const gap = passGap(game);
            const blockedLanes = new Set(
                game.items
                    .filter((item) => item.kind === 'block' && item.y < gap - game.sizes.car.h)
                    .map((item) => item.lane));
            blockedLanes.delete(lane);
            if (blockedLanes.size >= LANE_COUNT - 1) {
                kind = 'star';
            }
        }
        game.items.push({kind, lane, y: -game.sizes[kind === 'star' ? 'star' : 'car'].h});
    }

    function spawnRow(game) {
        const first = Math.floor(game.random() * LANE_COUNT);
        spawnItem(game, first);
        if (game.random() < levelSettings(game.level).pairChance) {
            const offset = 1 + Math.floor(game.random() * (LANE_COUNT - 1));
            spawnItem(game, (first + offset) % LANE_COUNT);
        }
    }

    function moveCar(game, dt) {
        const target = laneCenter(game, game.lane);
        const shift = CAR_SHIFT_SPEED * dt;
        game.carX = Math.abs(target - game.carX) <= shift ?
            target :
            game.carX + Math.sign(target - game.carX) * shift;
    }

    // Advances the game by dt seconds; returns what happened, in order, as events:
    // {type: 'star' | 'crash' | 'dodge', points}, {type: 'level', level}, {type: 'gameover'}.
    function step(game, dt) {
        const events = [];
        if (game.over) {
            return events;
        }
        dt = Math.min(Math.max(dt, 0), MAX_STEP);
        const speed = levelSettings(game.level).speed;
        game.distance += speed * dt;
        game.invulnerable = Math.max(0, game.invulnerable - dt);
        moveCar(game, dt);

        game.spawnTimer -= dt;
        if (game.spawnTimer <= 0) {
            spawnRow(game);
            game.spawnTimer += levelSettings(game.level).spawnEvery;
        }

        const car = carRect(game);
        const kept = [];
        for (const item of game.items) {
            item.y += speed * dt;
            if (overlaps(car, itemRect(game, item))) {
                if (item.kind === 'star') {
                    const points = STAR_POINTS * game.level;
                    game.score += points;
                    events.push({type: 'star', points});
                    continue;
                }
                if (game.invulnerable === 0) {
                    game.lives--;
                    game.invulnerable = INVULNERABLE_SECONDS;
                    events.push({type: 'crash', points: 0});
                    continue;
                }
            }
            if (item.y >= game.height) {
                if (item.kind === 'block') {
                    const points = DODGE_POINTS * game.level;
                    game.score += points;
                    events.push({type: 'dodge', points});
                }
                continue;
            }
            kept.push(item);
        }
        game.items = kept;

        if (game.lives <= 0) {
            game.over = true;
            events.push({type: 'gameover'});
            return events;
        }
        // One event per level reached, even if a single step skips past several thresholds.
        while (game.level < levelForScore(game.score)) {
            game.level++;
            events.push({type: 'level', level: game.level});
        }
        return events;
    }

    // The title screen's device line, from the Device service's answer (null: no answer).
    function deviceLine(info) {
        if (!info || typeof info.model !== 'string' || info.model === '') {
            return 'desktop browser';
        }
        const system =
            [info.platform, info.version].filter((part) => typeof part === 'string' && part);
        return system.length ? `${info.model} · ${system.join(' ')}` : info.model;
    }

    return {
        LANE_COUNT,
        LIVES,
        LEVELS,
        levelForScore,
        levelSettings,
        overlaps,
        createGame,
        layout,
        laneCenter,
        laneAt,
        setLane,
        steer,
        carRect,
        itemRect,
        passGap,
        step,
        deviceLine,
    };
})();

if (typeof module === 'object' && module.exports) {
    module.exports = Lanes;
}

if (typeof document === 'object') {
    (() => {
        const DEVICE_INFO_TIMEOUT_MS = 1500;
        const LEVEL_BANNER_SECONDS = 1.6;
        const BEST_KEY = 'marletLanes.best';
        // The best score also lives in a file of the game's own, through the File service.
        const PROGRESS_URL = 'mltfile://localhost/persistent/progress.json';
        const COLORS = {
            sky: '#1b2838',
            grass: '#20402f',
            road: '#39424e',
            edge: '#e8eef5',
            dash: '#c9d3dd',
            car: '#4fc3f7',
            traffic: ['#ef5350', '#ffb74d', '#ba68c8'],
            star: '#ffd54f',
            text: '#e8eef5',
            dim: '#8da0b3',
        };

        const canvas = document.getElementById('game');
        const ctx = canvas.getContext('2d');
        const bridge = window.marlet;

        let screen = 'title';  // 'title' | 'play' | 'paused' | 'over'
        let game = null;
        let device = '…';
        let gameOvers = 0;
        let gameReadyLogged = false;
        let banner = {text: '', time: 0};
        let best = readBest();
        let lastFrame = 0;
        let frameRequested = false;

        // --- Native services -------------------------------------------------------------------

        // One line in the native log through the logger plugin.
        function log(message) {
            if (bridge) {
                bridge.exec(null, null, 'Console', 'logLevel', ['LOG', message]);
            } else {
                console.log(message);
            }
        }

        // Resolves to the device description, or to null when no native side answers in time.
        function fetchDeviceInfo() {
            if (!bridge) {
                return Promise.resolve(null);
            }
            const timeout =
                new Promise((resolve) => setTimeout(() => resolve(null), DEVICE_INFO_TIMEOUT_MS));
            const answer = bridge.call('Device', 'getDeviceInfo', []).catch(() => null);
            return Promise.race([answer, timeout]);
        }

        // The status bar tells the page about taps on it and about its visibility; _ready also
        // applies the configuration's overlay setting (the game starts below the bar).
        function watchStatusBar() {
            if (!bridge) {
                return;
            }
            bridge.exec((event) => {
                if (event && event.type === 'tap') {
                    pauseWhenHidden();
                }
            }, null, 'StatusBar', '_ready', []);
        }

        // As music players do, the game pauses when its sound output goes away (headphones
        // pulled out).
        function watchAudioRoute() {
            if (bridge) {
                bridge.exec((reason) => {
                    if (reason === 'old-device-unavailable') {
                        pauseWhenHidden();
                    }
                }, null, 'AudioRoute', 'setRouteChangeCallback', []);
            }
        }

        // The road runs up the screen: a game in progress stays upright, the title turns freely.
        const PORTRAIT = 1;
        const ANY_ORIENTATION = 15;

        function lockOrientation(mask) {
            if (bridge) {
                bridge.exec(null, null, 'ScreenOrientation', 'screenOrientation', [mask]);
            }
        }

        function requestReview() {
            if (bridge) {
                bridge.exec(null, null, 'InAppRatingsReview', 'requestReview', []);
            }
        }

        // Storage can be missing or refuse writes (private windows, file pages).
        function readBest() {
            try {
                return Number(window.localStorage.getItem(BEST_KEY)) || 0;
            } catch (e) {
                return 0;
            }
        }

        function saveBest(score) {
            best = Math.max(best, score);
            try {
                window.localStorage.setItem(BEST_KEY, String(best));
            } catch (e) {
                // the best score then lasts for this session only
            }
            if (bridge) {
                bridge.exec(null, null, 'File', 'write', [PROGRESS_URL, JSON.stringify({best}), 0]);
            }
        }

        // The best score saved in the progress file, when there is one.
        function loadProgress() {
            if (!bridge) {
                return Promise.resolve();
            }
            return bridge.call('File', 'readAsText', [PROGRESS_URL, 'UTF-8', 0, -1])
                .then((text) => {
                    best = Math.max(best, Number(JSON.parse(text).best) || 0);
                })
                .catch(() => {});  // none yet: the first game on this device
        }

        // --- Canvas -------------------------------------------------------------------------

        // The backing store has device pixels; drawing uses CSS pixels through the transform.
        function resize() {
            const width = window.innerWidth;
            const height = window.innerHeight;
            const ratio = window.devicePixelRatio || 1;
            canvas.width = Math.round(width * ratio);
            canvas.height = Math.round(height * ratio);
            canvas.style.width = `${width}px`;
            canvas.style.height = `${height}px`;
            ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
            if (game) {
                Lanes.layout(game, width, height);
            }
            requestFrame();
        }

        function roundRect(x, y, w, h, r) {
            ctx.beginPath();
            ctx.moveTo(x + r, y);
            ctx.arcTo(x + w, y, x + w, y + h, r);
            ctx.arcTo(x + w, y + h, x, y + h, r);
            ctx.arcTo(x, y + h, x, y, r);
            ctx.arcTo(x, y, x + w, y, r);
            ctx.closePath();
        }

        function drawCar(x, y, w, h, color) {
            ctx.fillStyle = color;
            roundRect(x, y, w, h, w * 0.22);
            ctx.fill();
            ctx.fillStyle = 'rgba(20, 30, 45, 0.75)';  // windows
            roundRect(x + w * 0.15, y + h * 0.18, w * 0.7, h * 0.2, w * 0.08);
            ctx.fill();
            roundRect(x + w * 0.15, y + h * 0.62, w * 0.7, h * 0.16, w * 0.08);
            ctx.fill();
        }

        function drawStar(cx, cy, radius) {
            ctx.fillStyle = COLORS.star;
            ctx.beginPath();
            for (let i = 0; i < 10; i++) {
                const r = i % 2 === 0 ? radius : radius * 0.45;
                const angle = -Math.PI / 2 + (i * Math.PI) / 5;
                ctx.lineTo(cx + r * Math.cos(angle), cy + r * Math.sin(angle));
            }
            ctx.closePath();
            ctx.fill();
        }

        function drawRoad(width, height, road, laneWidth, distance) {
            ctx.fillStyle = COLORS.grass;
            ctx.fillRect(0, 0, width, height);
            ctx.fillStyle = COLORS.road;
            ctx.fillRect(road.x, 0, road.w, height);
            ctx.fillStyle = COLORS.edge;
            ctx.fillRect(road.x, 0, 4, height);
            ctx.fillRect(road.x + road.w - 4, 0, 4, height);
            ctx.fillStyle = COLORS.dash;
            const period = 56;
            const offset = distance % period;
            for (let lane = 1; lane < Lanes.LANE_COUNT; lane++) {
                const x = road.x + lane * laneWidth - 2;
                for (let y = offset - period; y < height; y += period) {
                    ctx.fillRect(x, y, 4, 28);
                }
            }
        }

        function text(value, x, y, size, color = COLORS.text, align = 'center', weight = '600') {
            ctx.font = `${weight} ${size}px system-ui, -apple-system, "Segoe UI", sans-serif`;
            ctx.fillStyle = color;
            ctx.textAlign = align;
            ctx.textBaseline = 'middle';
            ctx.fillText(value, x, y);
        }

        function drawGame() {
            drawRoad(game.width, game.height, game.road, game.laneWidth, game.distance);
            for (const item of game.items) {
                const rect = Lanes.itemRect(game, item);
                if (item.kind === 'star') {
                    drawStar(rect.x + rect.w / 2, rect.y + rect.h / 2, rect.w / 2);
                } else {
                    drawCar(
                        rect.x, rect.y, rect.w, rect.h,
                        COLORS.traffic[item.lane % COLORS.traffic.length]);
                }
            }
            // The car blinks while it cannot be hit.
            const blink = game.invulnerable > 0 && Math.floor(game.invulnerable * 10) % 2 === 0;
            if (!blink) {
                const {w, h} = game.sizes.car;
                drawCar(game.carX - w / 2, game.carY, w, h, COLORS.car);
            }
            text(`Score ${game.score}`, 14, 24, 18, COLORS.text, 'left');
            text(`Level ${game.level}`, game.width / 2, 24, 18);
            text('♥'.repeat(game.lives), game.width - 14, 24, 18, COLORS.traffic[0], 'right');
            if (banner.time > 0) {
                text(
                    banner.text, game.width / 2, game.height * 0.4, 34, COLORS.star, 'center',
                    '800');
            }
            if (screen === 'paused') {
                ctx.fillStyle = 'rgba(10, 16, 24, 0.6)';
                ctx.fillRect(0, 0, game.width, game.height);
                text(
                    'Paused', game.width / 2, game.height * 0.45, 34, COLORS.text, 'center', '800');
                text(
                    'Tap or press Space to go on', game.width / 2, game.height * 0.45 + 40, 16,
                    COLORS.dim);
            }
        }

        function drawTitle() {
            const width = window.innerWidth;
            const height = window.innerHeight;
            const roadWidth = Math.min(width - 16, 360);
            drawRoad(
                width, height, {x: (width - roadWidth) / 2, w: roadWidth},
                roadWidth / Lanes.LANE_COUNT, 0);
            ctx.fillStyle = 'rgba(16, 24, 34, 0.72)';
            ctx.fillRect(0, 0, width, height);
            const mid = width / 2;
            text('MARLET', mid, height * 0.3, 44, COLORS.text, 'center', '800');
            text('LANES', mid, height * 0.3 + 46, 44, COLORS.star, 'center', '800');
            text(
                'Collect stars, dodge the traffic', mid, height * 0.5, 17, COLORS.text, 'center',
                '400');
            text(
                'Tap or press Space to start', mid, height * 0.5 + 30, 17, COLORS.text, 'center',
                '600');
            text(
                'Steer: ← → keys, tap or drag a lane', mid, height * 0.5 + 60, 14, COLORS.dim,
                'center', '400');
            if (best > 0) {
                text(`Best ${best}`, mid, height * 0.5 + 100, 16, COLORS.star);
            }
            text(device, mid, height - 22, 12, COLORS.dim, 'center', '400');
        }

        function draw() {
            if (screen === 'title') {
                drawTitle();
            } else {
                drawGame();
            }
        }

        // --- Game flow ----------------------------------------------------------------------

        function startGame() {
            lockOrientation(PORTRAIT);
            game = Lanes.createGame(window.innerWidth, window.innerHeight);
            screen = 'play';
            startLevel(1);
            requestFrame();
        }

        function startLevel(level) {
            banner = {text: `Level ${level}`, time: LEVEL_BANNER_SECONDS};
            log(`Level ${level} started`);
        }

        function endGame() {
            screen = 'over';
            saveBest(game.score);
            draw();
            gameOvers++;
            // Leave the final frame on screen before the dialog blocks the page.
            setTimeout(() => {
                alert(`Game over! Score: ${game.score}`);
                screen = 'title';
                game = null;
                lockOrientation(ANY_ORIENTATION);
                draw();
                // Asked once, after the second game: the player has come back for more.
                if (gameOvers === 2) {
                    requestReview();
                }
            }, 50);
        }

        function togglePause() {
            if (screen === 'play') {
                screen = 'paused';
                draw();
            } else if (screen === 'paused') {
                screen = 'play';
                requestFrame();
            }
        }

        function frame(now) {
            frameRequested = false;
            const dt = lastFrame ? (now - lastFrame) / 1000 : 0;
            lastFrame = now;
            if (screen !== 'play') {
                lastFrame = 0;
                draw();
                return;
            }
            banner.time = Math.max(0, banner.time - dt);
            for (const event of Lanes.step(game, dt)) {
                if (event.type === 'level') {
                    startLevel(event.level);
                } else if (event.type === 'gameover') {
                    endGame();
                    return;
                }
            }
            draw();
            requestFrame();
        }

        function requestFrame() {
            if (!frameRequested) {
                frameRequested = true;
                requestAnimationFrame(frame);
            }
        }

        // --- Input --------------------------------------------------------------------------

        function onKey(event) {
            const key = event.key;
            if (key === 'ArrowLeft' || key === 'ArrowRight') {
                if (screen === 'play') {
                    Lanes.steer(game, key === 'ArrowLeft' ? -1 : 1);
                }
            } else if (key === ' ' || key === 'Enter') {
                if (screen === 'title') {
                    startGame();
                } else {
                    togglePause();
                }
            } else if (key === 'Escape' || key === 'p' || key === 'P') {
                togglePause();
            } else {
                return;
            }
            event.preventDefault();
        }

        let dragging = false;

        function onPress(x) {
            if (screen === 'title') {
                startGame();
            } else if (screen === 'paused') {
                togglePause();
            } else if (screen === 'play') {
                dragging = true;
                Lanes.setLane(game, Lanes.laneAt(game, x));
            }
        }

        function onDrag(x) {
            if (dragging && screen === 'play') {
                Lanes.setLane(game, Lanes.laneAt(game, x));
            }
        }

        function onRelease() { dragging = false; }

        function bindPointer() {
            if (window.PointerEvent) {
                canvas.addEventListener('pointerdown', (e) => {
                    onPress(e.clientX);
                    canvas.setPointerCapture(e.pointerId);  // drags leaving the canvas still steer
                });
                canvas.addEventListener('pointermove', (e) => onDrag(e.clientX));
                canvas.addEventListener('pointerup', onRelease);
                canvas.addEventListener('pointercancel', onRelease);
                return;
            }
            // Older web views without pointer events.
            const touchX = (e) => e.changedTouches[0].clientX;
            canvas.addEventListener('touchstart', (e) => {
                e.preventDefault();
                onPress(touchX(e));
            }, {passive: false});
            canvas.addEventListener('touchmove', (e) => onDrag(touchX(e)), {passive: true});
            canvas.addEventListener('touchend', onRelease);
            canvas.addEventListener('mousedown', (e) => onPress(e.clientX));
            window.addEventListener('mousemove', (e) => onDrag(e.clientX));
            window.addEventListener('mouseup', onRelease);
        }

        function pauseWhenHidden() {
            if (screen === 'play') {
                togglePause();
            }
        }

        // --- Start --------------------------------------------------------------------------

        function onDeviceReady() {
            watchStatusBar();
            watchAudioRoute();
            loadProgress().then(() => screen === 'title' && drawTitle());
            fetchDeviceInfo().then((info) => {
                device = Lanes.deviceLine(info);
                if (screen === 'title') {
                    drawTitle();
                }
                if (!gameReadyLogged) {
                    gameReadyLogged = true;
                    log('Game ready');
                }
            });
        }

        window.addEventListener('resize', resize);
        window.addEventListener('keydown', onKey);
        document.addEventListener('visibilitychange', () => document.hidden && pauseWhenHidden());
        document.addEventListener('pause', pauseWhenHidden);  // the app went to the background
        bindPointer();
        resize();
        drawTitle();
        if (bridge) {
            document.addEventListener('deviceready', onDeviceReady);
        } else {
            onDeviceReady();
        }
    })();
}

#!/usr/bin/env node
// Plays the browser build of the game in headless Chromium and checks what a
// person on a phone would see: the arena and its heads-up display drawn, a
// finger's stroke on the sketch panel becoming a sketch, sound starting at
// the first touch, the bot playing in
// the page, progress kept across a reload, the fallbacks for a browser
// without WebGL 2 or without storage, damaged records in the page's store,
// and page addresses the game cannot start with.
//
//   node tests/web/webtest.cjs [--dir build-web] [--chromium PATH] [--only NAME]
//
// Needs playwright-core (tests/web/package.json; never downloads a browser)
// and a Chromium: --chromium, $INKFIST_CHROMIUM, or chromium on PATH.
// Besides, it checks the pixel ratio the page draws at, the page's frame
// timer, the notch's insets reaching the game and a reload without network.
// Prints one line per check and a last "N passed, N failed" line.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const argv = process.argv.slice(2);
function arg(name, fallback) {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
}
const siteDir = path.resolve(arg('--dir', path.join(__dirname, '..', '..', 'build-web')));
const only = arg('--only', '');

function findChromium() {
  const given = arg('--chromium', process.env.INKFIST_CHROMIUM || '');
  if (given) return given;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) { /* next */ }
    }
  }
  return '';
}

// --- A static server for the built folder, on the loopback address only ---
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};
function serve(dir) {
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(dir, path.normalize(rel));
    if (!file.startsWith(dir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Browser sessions ------------------------------------------------------
const kPhone = { width: 390, height: 844 };
let executablePath = '';
const profiles = [];

// A browser with its own profile folder; the same folder again is the same
// profile (its IndexedDB included).
async function openBrowser({ profile, viewport = kPhone, initScript, pixelRatio = 2 } = {}) {
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'inkfist-web-'));
  if (!profile) profiles.push(dir);
  const context = await chromium.launchPersistentContext(dir, {
    executablePath,
    headless: true,
    viewport,
    deviceScaleFactor: pixelRatio,
    hasTouch: true,
    isMobile: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  if (initScript) await context.addInitScript(initScript);
  const page = context.pages()[0] || (await context.newPage());
  const log = [];
  const waiters = [];
  page.on('console', (m) => {
    const t = m.text();
    log.push(t);
    if (process.env.INKFIST_WEB_VERBOSE) console.log('  [page ' + (Date.now() % 100000) + '] ' + t);
    for (const w of waiters.slice()) w();
  });
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  // Resolves with the first log line (from `from` on) that matches.
  function waitLine(re, ms, from = 0) {
    return new Promise((resolve, reject) => {
      const check = () => {
        for (let i = from; i < log.length; ++i) {
          if (re.test(log[i])) {
            waiters.splice(waiters.indexOf(check), 1);
            clearTimeout(timer);
            resolve(log[i]);
            return;
          }
        }
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error('no console line like ' + re + ' within ' + ms + ' ms; last lines:\n    ' +
                         log.slice(-12).join('\n    ')));
      }, ms);
      waiters.push(check);
      check();
    });
  }
  return { context, page, log, waitLine, profile: dir };
}

const textOf = (page, name) => page.evaluate((n) => Module.ccall('inkfist_text_of', 'string', ['string'], [n]), name);

// How many pixels of each colour a band of a screenshot holds (fractions
// of its height), decoded by the browser itself: [[rgb24, count], ...] and
// the band's pixel count.
async function bandColours(page, png, top, bottom) {
  return page.evaluate(async ({ b64, top, bottom }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const y0 = Math.floor(img.height * top), y1 = Math.floor(img.height * bottom);
    const d = g.getImageData(0, y0, img.width, y1 - y0).data;
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    return { counts: [...counts.entries()], pixels: d.length / 4 };
  }, { b64: png.toString('base64'), top, bottom });
}

// Pixels of a band within `tol` of the colour `rgb` in every channel.
async function colourCount(page, png, top, bottom, rgb, tol) {
  const { counts } = await bandColours(page, png, top, bottom);
  let n = 0;
  for (const [k, count] of counts) {
    const near = Math.abs(((k >> 16) & 255) - rgb[0]) <= tol && Math.abs(((k >> 8) & 255) - rgb[1]) <= tol &&
      Math.abs((k & 255) - rgb[2]) <= tol;
    if (near) n += count;
  }
  return n;
}

// Distinct colours and the share of the commonest one, over a band.
async function colourStats(page, png, top, bottom) {
  const { counts, pixels } = await bandColours(page, png, top, bottom);
  let most = 0;
  for (const [, count] of counts) most = Math.max(most, count);
  return { colours: counts.length, commonest: most / pixels };
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The play button's centre, as a share of the screen's height from the
// bottom (its anchor in scenes/ArenaScene.cpp).
const kPlayHeight = 0.68;

async function tap(cdp, x, y) {
  await touch(cdp, 'touchStart', [{ x, y, id: 1 }]);
  await sleep(80);
  await touch(cdp, 'touchEnd', []);
}

// --- The checks --------------------------------------------------------------
let url = '';
const figures = [];
const checks = [];
function check(name, fn) { checks.push({ name, fn }); }
function expect(cond, what) { if (!cond) throw new Error(what); }

check('arena and heads-up display drawn', async () => {
  const b = await openBrowser();
  const t0 = Date.now();
  await b.page.goto(url);
  await b.waitLine(/^load finished$/, 30000);
  const first = await b.waitLine(/^First frame drawn/, 30000);
  figures.push(first + ' (' + (Date.now() - t0) + ' ms by the test\'s clock)');
  await sleep(1500);  // the camera settles on the arena
  const png = await b.page.screenshot();
  fs.writeFileSync(path.join(os.tmpdir(), 'inkfist-web-portrait.png'), png);
  const hud = await colourStats(b.page, png, 0, 0.2);
  const arena = await colourStats(b.page, png, 0.25, 0.65);
  expect(hud.colours > 30 && hud.commonest < 0.95, 'the heads-up display band looks flat: ' + JSON.stringify(hud));
  expect(arena.colours > 30 && arena.commonest < 0.9, 'the arena band looks flat: ' + JSON.stringify(arena));
  expect((await textOf(b.page, 'Level')).startsWith('LEVEL '), 'no level text');
  // The player's chevron: its flat yellow, in the middle of the screen
  // (the money icon's gold, at the top, is another shade).
  const marker = await colourCount(b.page, png, 0.2, 0.8, [255, 219, 46], 3);
  expect(marker > 150, 'no player marker over the arena (' + marker + ' marker pixels)');
  expect((await textOf(b.page, 'FightersLeft')) === '6 LEFT', 'the fighters left do not read "6 LEFT"');
  // The drawing buffer follows the page's size and the pixel ratio.
  const size = await b.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio,
             antialias: Module.ctx && Module.ctx.getContextAttributes().antialias };
  });
  expect(size.antialias === true, 'the game draws without anti-aliasing: ' + JSON.stringify(size));
  expect(size.cw === kPhone.width && size.ch === kPhone.height, 'canvas does not fill the page: ' + JSON.stringify(size));
  expect(size.w === size.cw * size.dpr && size.h === size.ch * size.dpr,
         'drawing buffer does not follow the pixel ratio: ' + JSON.stringify(size));
  // Turned to landscape: the canvas follows and the game still draws.
  await b.page.setViewportSize({ width: kPhone.height, height: kPhone.width });
  await sleep(800);
  const turned = await b.page.evaluate(() => [document.getElementById('canvas').width, innerWidth * devicePixelRatio]);
  expect(turned[0] === turned[1], 'canvas did not follow the turn to landscape: ' + turned);
  const wide = await b.page.screenshot();
  fs.writeFileSync(path.join(os.tmpdir(), 'inkfist-web-landscape.png'), wide);
  const all = await colourStats(b.page, wide, 0, 1);
  expect(all.colours > 30 && all.commonest < 0.9, 'landscape frame looks flat: ' + JSON.stringify(all));
  expect(!b.log.some((l) => l.startsWith('pageerror')), 'page errors: ' + b.log.filter((l) => l.startsWith('pageerror')));
  await b.context.close();
});

check('a finger stroke on the panel becomes a sketch', async () => {
  // Software drawing is slow at a pixel ratio of 2: at 1 the stroke is
  // over in a couple of seconds.
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000);
  const cdp = await b.context.newCDPSession(b.page);
  const W = kPhone.width, H = kPhone.height;
  await tap(cdp, W * 0.5, H * (1 - kPlayHeight));  // PLAY
  // The panel opens at "GO!".
  let seen = '';
  for (let i = 0; i < 100 && seen !== 'GO!'; ++i) {
    seen = await textOf(b.page, 'Countdown');
    await sleep(50);
  }
  expect(seen === 'GO!', 'the countdown never reached GO! after tapping PLAY');
  if (process.env.INKFIST_WEB_VERBOSE) console.log('  [test ' + (Date.now() % 100000) + '] GO! seen');
  const from = b.log.length;
  // A curve across the panel (the lower third of the screen).
  const y0 = H * 0.82;
  await touch(cdp, 'touchStart', [{ x: W * 0.2, y: y0, id: 7 }]);
  const moves = 16;
  for (let i = 1; i <= moves; ++i) {
    await sleep(20);
    await touch(cdp, 'touchMove', [{ x: W * (0.2 + 0.6 * i / moves), y: y0 - H * 0.08 * Math.sin(Math.PI * i / moves), id: 7 }]);
  }
  const scrolled = await b.page.evaluate(() => [scrollX, scrollY, visualViewport ? visualViewport.scale : 1]);
  await sleep(100);
  await touch(cdp, 'touchEnd', []);
  if (process.env.INKFIST_WEB_VERBOSE) console.log('  [test ' + (Date.now() % 100000) + '] lifted');
  const line = await b.waitLine(/^Sketch drawn: \d+ points$/, 30000, from);
  expect(Number(line.match(/\d+/)[0]) >= 10, 'the sketch is too short for that stroke: ' + line);
  expect(scrolled[0] === 0 && scrolled[1] === 0 && scrolled[2] === 1, 'the page moved under the finger: ' + scrolled);
  await b.context.close();
});

check('sound starts at the first touch', async () => {
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url);
  await b.waitLine(/^Sound on: /, 30000);
  await b.waitLine(/^First frame drawn/, 30000);
  const state = () => b.page.evaluate(() => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    return ctx ? ctx.state : 'no audio context';
  });
  // A headless browser lets pages play at once; a phone's keeps the sound
  // suspended until the person using the page does something. Be that phone.
  await b.page.evaluate(() => Module.SDL2.audioContext.suspend());
  const before = await state();
  expect(before === 'suspended', 'before any touch the sound is ' + before);
  const cdp = await b.context.newCDPSession(b.page);
  await tap(cdp, kPhone.width * 0.5, kPhone.height * 0.25);  // the arena, away from every button
  await b.waitLine(/^Sound started by the first touch$/, 10000);
  const after = await state();
  expect(after === 'running', 'after a tap the sound is ' + after);
  expect(!b.log.some((l) => l.startsWith('pageerror')), 'page errors: ' + b.log.filter((l) => l.startsWith('pageerror')));
  await b.context.close();
});

check('the bot plays two levels in the page; a win and the coins carry over a reload', async () => {
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url + '?bot&levels=2&seed=1&speed=64');
  const summary = await b.waitLine(/^summary: levels 2 /, 240000);
  const levels = b.log.filter((l) => /^level \d+: (win|lose|timeout) kills \d+ rank \d+ money \d+ seconds [\d.]+$/.test(l));
  expect(levels.length === 2, 'expected two level lines, got: ' + JSON.stringify(levels));
  figures.push('bot in the page, seed 1: ' + levels.join(' | ') + ' | ' + summary);
  const wins = levels.filter((l) => / win /.test(l)).length;
  expect(wins >= 1, 'the bot won no level with seed 1, so nothing shows progress: ' + levels.join(' | '));
  // Each level's end card said what happened, a win apart from a loss.
  const titles = b.log.filter((l) => /^Level over: /.test(l)).map((l) => l.slice('Level over: '.length));
  expect(titles.length === levels.length, 'expected an end card per level, got: ' + JSON.stringify(titles));
  levels.forEach((l, i) => {
    const want = / win /.test(l) ? 'VICTORY!' : 'KNOCKED OUT';
    expect(titles[i] === want, 'level ' + (i + 1) + ' (' + l + ') ended on the card "' + titles[i] + '"');
  });
  await b.page.evaluate(() => Module.inkfistStored());
  const from = b.log.length;
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000, from);
  const shown = await textOf(b.page, 'Level');
  expect(shown === 'LEVEL ' + (1 + wins), 'after ' + wins + ' win(s) and a reload the level text reads "' + shown + '"');
  // The coins each level showed at its end were saved with the level (coins
  // still flying at the end card follow, so the bank may hold a few more).
  const money = levels.reduce((sum, l) => sum + Number(/ money (\d+) /.exec(l)[1]), 0);
  const bank = Number(await textOf(b.page, 'Bank'));
  expect(bank >= money && (money === 0 || bank > 0),
         'after levels that showed ' + money + ' coins and a reload the saved coins read "' + bank + '"');
  await b.context.close();
});

check('a loss ends on its own card, apart from a win', async () => {
  // A bot that never draws loses its first level (seed 1 above wins).
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url + '?bot&levels=1&seed=4&shape=none&speed=16');
  const over = await b.waitLine(/^Level over: /, 240000);
  // Read while the card is up: the bot taps on after a moment (two game
  // seconds, an eighth of a second here).
  const title = await textOf(b.page, 'Title');
  const line = await b.waitLine(/^level \d+: (win|lose|timeout) /, 240000);
  expect(/ lose /.test(line), 'a bot that never draws no longer loses its first level in the page: ' + line);
  expect(over === 'Level over: KNOCKED OUT', 'the loss ended on "' + over + '"');
  expect(title === 'KNOCKED OUT', 'the end card\'s title reads "' + title + '" on a loss');
  await b.context.close();
});

check('frame time of the arena with six fighters (figure)', async () => {
  const b = await openBrowser();
  await b.page.goto(url + '?timing');
  await b.waitLine(/^First frame drawn/, 30000);
  const cdp = await b.context.newCDPSession(b.page);
  await tap(cdp, kPhone.width * 0.5, kPhone.height * (1 - kPlayHeight));  // PLAY: the fighters start
  const from = b.log.length;
  await b.waitLine(/^Frame time: /, 30000, from);
  const n = b.log.length;
  figures.push('in the page at pixel ratio 2: ' + (await b.waitLine(/^Frame time: /, 30000, n)));
  await b.context.close();
});

// A phone at pixel ratio 3 draws at 2: as many pixels as a phone at 2, on
// a canvas that still fills the page, with touches landing where they fall.
check('pixel ratio 3 drawn at 2; frame timer readable (figure)', async () => {
  const frames = {};
  for (const ratio of [2, 3]) {
    const b = await openBrowser({ pixelRatio: ratio });
    await b.page.goto(url + '?timing');
    await b.waitLine(/^First frame drawn/, 30000);
    const cdp = await b.context.newCDPSession(b.page);
    await tap(cdp, kPhone.width * 0.5, kPhone.height * (1 - kPlayHeight));  // PLAY: the fighters start
    // The tap, in page pixels, landed on the button drawn in device pixels.
    let countdown = '';
    for (let i = 0; i < 60 && !countdown; ++i) {
      countdown = await textOf(b.page, 'Countdown');
      await sleep(50);
    }
    expect(countdown === 'READY?' || countdown === 'GO!', 'the tap missed PLAY at ratio ' + ratio + ': "' + countdown + '"');
    const from = b.log.length;
    await b.waitLine(/^Frame time: /, 30000, from);
    const line = await b.waitLine(/^Frame time: /, 30000, b.log.length);
    const seen = await b.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, screen: inkfistScreenRatio(),
               frame: inkfistFrameTime() };
    });
    frames[ratio] = seen;
    figures.push('in the page at screen ratio ' + ratio + ': ' + seen.w + 'x' + seen.h + ' drawn, ' +
                 seen.frame.toFixed(1) + ' ms between animation frames; ' + line);
    expect(seen.screen === ratio, 'the page lost the screen\'s own ratio: ' + JSON.stringify(seen));
    expect(seen.cw === kPhone.width && seen.ch === kPhone.height, 'canvas does not fill the page: ' + JSON.stringify(seen));
    expect(seen.frame > 0, 'the page\'s frame timer reads nothing');
    await b.context.close();
  }
  // For comparison, the screen's full ratio of 3 as the page used to draw.
  {
    const b = await openBrowser({ pixelRatio: 3 });
    await b.page.goto(url + '?timing&ratio=3');
    await b.waitLine(/^First frame drawn/, 30000);
    const cdp = await b.context.newCDPSession(b.page);
    await tap(cdp, kPhone.width * 0.5, kPhone.height * (1 - kPlayHeight));
    await b.waitLine(/^Frame time: /, 30000, b.log.length);
    const line = await b.waitLine(/^Frame time: /, 30000, b.log.length);
    const full = await b.page.evaluate(() => [document.getElementById('canvas').width, inkfistFrameTime()]);
    figures.push('in the page at ratio 3 uncapped (?ratio=3): ' + full[0] + ' pixels across, ' + full[1].toFixed(1) +
                 ' ms between animation frames; ' + line);
    await b.context.close();
  }
  expect(frames[3].w === frames[2].w && frames[3].h === frames[2].h,
         'at ratio 3 the game draws ' + frames[3].w + 'x' + frames[3].h + ', not as at 2 (' + frames[2].w + 'x' + frames[2].h + ')');
  // "?ratio=1" asks for fewer pixels still.
  const b = await openBrowser({ pixelRatio: 3 });
  await b.page.goto(url + '?ratio=1');
  await b.waitLine(/^First frame drawn/, 30000);
  const one = await b.page.evaluate(() => document.getElementById('canvas').width);
  expect(one === kPhone.width, '?ratio=1 draws ' + one + ' pixels across');
  await b.context.close();
});

// A notch and a home bar: the page's CSS insets reach the game, which keeps
// its counters below the one and its panel above the other.
check('safe-area insets keep the counters and panel clear', async () => {
  const b = await openBrowser();
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000);
  await b.page.addStyleTag({ content: ':root { --safe-top: 47px; --safe-bottom: 34px; }' });
  await b.page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await sleep(800);
  const rect = async (name) => (await b.page.evaluate((n) => Module.ccall('inkfist_rect_of', 'string', ['string'], [n]), name))
    .split(' ').map(Number);
  const ratio = 2;
  const notched = (await rect('KillsCard'))[3];
  for (const name of ['KillsCard', 'MoneyCard', 'Level']) {
    const [, , , top, , h] = await rect(name);
    expect(top <= h - 47 * ratio + 0.5, name + ' reaches into the notch: top ' + top + ' of ' + h);
  }
  const [, bottom] = await rect('SketchPanel');
  expect(bottom >= 34 * ratio - 0.5, 'the panel reaches over the home bar: its bottom at ' + bottom);
  // Without insets the counters go back up.
  await b.page.addStyleTag({ content: ':root { --safe-top: 0px; --safe-bottom: 0px; }' });
  await b.page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await sleep(800);
  const plain = (await rect('KillsCard'))[3];
  expect(Math.abs(plain - notched - 47 * ratio) < 1, 'without the notch the counters moved from ' + notched + ' to ' + plain);
  await b.context.close();
});

// Once opened, the page plays again after a reload with the network cut.
check('a reload offline starts the game', async () => {
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000);
  const ready = await b.page.evaluate(async () => {
    const r = await Promise.race([navigator.serviceWorker.ready, new Promise((ok) => setTimeout(() => ok({}), 15000))]);
    const names = await caches.keys();
    const store = names.length ? await caches.open(names[0]) : null;
    const kept = store ? (await store.keys()).map((q) => new URL(q.url).pathname) : [];
    return { active: !!r.active, kept };
  });
  expect(ready.active, 'no service worker took the page');
  for (const f of ['inkfist.js', 'inkfist.wasm', 'inkfist.data'])
    expect(ready.kept.some((k) => k.endsWith('/' + f)), f + ' is not kept: ' + JSON.stringify(ready.kept));
  await b.context.setOffline(true);
  const from = b.log.length;
  await b.page.reload();
  await b.waitLine(/^First frame drawn/, 30000, from);
  expect((await textOf(b.page, 'Level')).startsWith('LEVEL '), 'no level text offline');
  // Offline, an address with options is the same page.
  const more = b.log.length;
  await b.page.goto(url + '?seed=3');
  await b.waitLine(/^First frame drawn/, 30000, more);
  await b.context.setOffline(false);
  await b.context.close();
});

check('no WebGL 2: a plain message instead of the game', async () => {
  const b = await openBrowser({
    initScript: () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    },
  });
  await b.page.goto(url);
  await sleep(2000);
  const message = await b.page.evaluate(() => {
    const m = document.getElementById('message');
    return getComputedStyle(m).display !== 'none' ? m.textContent : '';
  });
  expect(/WebGL 2/.test(message), 'no message about WebGL 2 on the page');
  expect(!b.log.some((l) => /^load finished$/.test(l)), 'the game ran without WebGL 2');
  await b.context.close();
});

check('storage refused: a warning, and the game plays', async () => {
  const b = await openBrowser({
    initScript: () => {
      IDBFactory.prototype.open = function () { throw new DOMException('refused', 'SecurityError'); };
    },
  });
  await b.page.goto(url);
  await b.waitLine(/^warning: .*kept for this visit only/, 30000);
  await b.waitLine(/^First frame drawn/, 30000);
  expect((await textOf(b.page, 'Level')) === 'LEVEL 1', 'a fresh game without storage is not on level 1');
  await b.context.close();
});

check('progress kept across a reload; a damaged store starts over', async () => {
  const b = await openBrowser();
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000);
  // The preference store as the game writes it on a win.
  await b.page.evaluate(async () => {
    FS.writeFile('/data/prefs.txt', 'inkfist-prefs 1\nlevel=4\nend\n');
    Module.inkfistPersist();
    await Module.inkfistStored();
  });
  const before = b.log.length;
  await b.page.reload();
  await b.waitLine(/^First frame drawn/, 30000, before);
  expect((await textOf(b.page, 'Level')) === 'LEVEL 5', 'the stored level was not read back after a reload');
  await b.page.evaluate(async () => {
    FS.writeFile('/data/prefs.txt', 'inkfist-prefs 1\nlevel=4x\n');
    Module.inkfistPersist();
    await Module.inkfistStored();
  });
  const from = b.log.length;
  await b.page.reload();
  await b.waitLine(/^warning: Preferences file \/data\/prefs.txt is damaged/, 30000, from);
  await b.waitLine(/^First frame drawn/, 30000, from);
  expect((await textOf(b.page, 'Level')) === 'LEVEL 1', 'a damaged store did not start over at level 1');
  await b.context.close();
});

// Damaged records in the page's store, each written straight into IndexedDB
// beside a sound preference file (level=4, shown as LEVEL 5). `record` is
// built in the page: text(s) gives a file's bytes. A record whose file can
// still be read is `kept` (its file is in the data folder after loading);
// any other is dropped. Either way the page warns, the game starts, and
// the next save reaches the store.
const kPrefs = 'inkfist-prefs 1\nlevel=4\nend\n';
const kDamagedRecords = [
  { name: 'a timestamp that is a number', key: '/data/prefs.txt', kept: true,
    record: '({ timestamp: 1700000000000, mode: 0o100666, contents: text(PREFS) })' },
  { name: 'a timestamp that is a string', key: '/data/prefs.txt', kept: true,
    record: '({ timestamp: "2024-01-01", mode: 0o100666, contents: text(PREFS) })' },
  { name: 'an invalid date', key: '/data/prefs.txt', kept: true,
    record: '({ timestamp: new Date(NaN), mode: 0o100666, contents: text(PREFS) })' },
  { name: 'a file nobody may read or write', key: '/data/prefs.txt', kept: true,
    record: '({ timestamp: new Date(), mode: 0o100000, contents: text(PREFS) })' },
  { name: 'a record that is a string', key: '/data/prefs.txt', kept: false, record: '"level=9"' },
  { name: 'contents that are not bytes', key: '/data/prefs.txt', kept: false,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: [1, 2, 3] })' },
  { name: 'contents in wider numbers than bytes', key: '/data/prefs.txt', kept: false,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: new Float32Array(8) })' },
  { name: 'no mode and no contents', key: '/data/prefs.txt', kept: false,
    record: '({ timestamp: new Date() })' },
  { name: 'a path outside the data folder', key: '/data/../assets/planted.txt', kept: false,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: text("x") })' },
  { name: 'a key that is not a path', key: 42, kept: false,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: text("x") })' },
  { name: 'a file in a folder that is not stored', key: '/data/sketches/mine.json', kept: true,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: text("[]") })' },
  { name: 'a file inside a file', key: '/data/prefs.txt/inner', kept: false,
    record: '({ timestamp: new Date(), mode: 0o100666, contents: text("x") })' },
];

// Writes one record into the page's store, as another program might.
function putRecord(page, key, record) {
  return page.evaluate(async ({ key, record, prefs }) => {
    const text = (s) => new TextEncoder().encode(s);
    const value = new Function('text', 'PREFS', 'return ' + record)(text, prefs);
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('/data');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put(value, key);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, { key, record, prefs: kPrefs });
}

// Every record in the page's store, as { key, date, mode, text }.
function storedRecords(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('/data');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const all = await new Promise((resolve, reject) => {
      const out = [];
      const c = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      c.onsuccess = () => {
        const cur = c.result;
        if (!cur) return resolve(out);
        const v = cur.value;
        out.push({ key: cur.key, date: v instanceof Object && v.timestamp instanceof Date && !isNaN(v.timestamp),
                   mode: v instanceof Object ? v.mode : undefined,
                   text: v instanceof Object && ArrayBuffer.isView(v.contents) ? new TextDecoder().decode(v.contents) : null });
        cur.continue();
      };
      c.onerror = () => reject(c.error);
    });
    db.close();
    return all;
  });
}

// The game's own save path: write a file in the data folder, persist, and
// wait until the store has it.
function saveInPage(page, file, text) {
  return page.evaluate(async ({ file, text }) => {
    FS.writeFile(file, text);
    Module.inkfistPersist();
    await Module.inkfistStored();
  }, { file, text });
}

check('damaged stored records are replaced with a warning, and saving goes on', async () => {
  const failures = [];
  for (const row of kDamagedRecords) {
    const b = await openBrowser({ pixelRatio: 1 });
    try {
      await b.page.goto(url);
      await b.waitLine(/^First frame drawn/, 30000);
      await saveInPage(b.page, '/data/prefs.txt', kPrefs);
      await putRecord(b.page, row.key, row.record);
      let from = b.log.length;
      await b.page.reload();
      await b.waitLine(/^warning: .*damaged/, 30000, from);
      await b.waitLine(/^First frame drawn/, 30000, from);
      const intact = row.key !== '/data/prefs.txt' || row.kept;
      const level = await textOf(b.page, 'Level');
      if (level !== (intact ? 'LEVEL 5' : 'LEVEL 1')) throw new Error('the level reads ' + level);
      // The game writes a preference file of its own at start (the install
      // id of its analytics): a dropped preference record must not come
      // back as the file it was, with its level.
      const back = typeof row.key !== 'string' ? null : await b.page.evaluate(
        (k) => (FS.analyzePath(k).exists && FS.isFile(FS.stat(k).mode) ? FS.readFile(k, { encoding: 'utf8' }) : null),
        row.key);
      const readBack = back !== null && (row.key !== '/data/prefs.txt' || /level=/.test(back));
      if (typeof row.key === 'string' && readBack !== row.kept)
        throw new Error(row.kept ? 'its file was not read back' : 'its file was read back');
      if (!(await b.page.evaluate(() => Module.inkfistStorageEnabled()))) throw new Error('storage was turned off');
      // The next save reaches the store, and only sound records are left.
      const next = kPrefs.replace('level=4', 'level=6');
      await saveInPage(b.page, '/data/prefs.txt', next);
      const records = await storedRecords(b.page);
      const prefs = records.find((r) => r.key === '/data/prefs.txt');
      if (!prefs || prefs.text !== next) throw new Error('the next save did not reach the store: ' + JSON.stringify(records));
      const unsound = records.filter((r) => !r.date || typeof r.key !== 'string' || !r.key.startsWith('/data/') || r.key.includes('..'));
      if (unsound.length) throw new Error('unsound records left: ' + JSON.stringify(unsound));
      from = b.log.length;
      await b.page.reload();
      await b.waitLine(/^First frame drawn/, 30000, from);
      if ((await textOf(b.page, 'Level')) !== 'LEVEL 7') throw new Error('the save after the repair was not read back');
      if (b.log.slice(from).some((l) => /damaged/.test(l))) throw new Error('the store is still damaged after the repair');
    } catch (e) {
      failures.push(row.name + ': ' + (e && e.message ? e.message : e));
    }
    await b.context.close();
  }
  expect(!failures.length, failures.join('\n    '));
});

check('a record damaged during a visit does not stop saving', async () => {
  const b = await openBrowser({ pixelRatio: 1 });
  await b.page.goto(url);
  await b.waitLine(/^First frame drawn/, 30000);
  await saveInPage(b.page, '/data/prefs.txt', kPrefs);
  await putRecord(b.page, '/data/prefs.txt', '({ timestamp: 5, mode: 0o100666, contents: text(PREFS) })');
  const from = b.log.length;
  const next = kPrefs.replace('level=4', 'level=6');
  const stored = await Promise.race([saveInPage(b.page, '/data/prefs.txt', next).then(() => true), sleep(10000).then(() => false)]);
  expect(stored, 'the save never finished');
  await b.waitLine(/^warning: .*damaged/, 5000, from);
  const prefs = (await storedRecords(b.page)).find((r) => r.key === '/data/prefs.txt');
  expect(prefs && prefs.date && prefs.text === next, 'the save did not reach the store: ' + JSON.stringify(prefs));
  expect(await b.page.evaluate(() => Module.inkfistStorageEnabled()), 'storage was turned off');
  await b.context.close();
});

// Page addresses the game cannot start with: the page shows what is wrong,
// readable on a small phone, instead of a blank canvas.
const kBadAddresses = [
  { query: '?seed=abc', says: /seed needs a whole number/i },
  { query: '?levels=-5', says: /levels needs a number of levels \(1 or more\)/i },
  { query: '?scene=bogus', says: /no scene named bogus/i },
  { query: '?seed=', says: /seed needs a whole number/i },
  { query: '?bot&speed=fast', says: /speed needs a positive number/i },
  { query: '?scene=' + 'x'.repeat(300), says: /no scene named x+/i },
];

check('a page address the game cannot start with shows its message', async () => {
  const small = { width: 405, height: 720 };
  const b = await openBrowser({ viewport: small, pixelRatio: 1 });
  const failures = [];
  for (const row of kBadAddresses) {
    const from = b.log.length;
    await b.page.goto(url + row.query);
    try {
      await b.page.waitForFunction(() => getComputedStyle(document.getElementById('message')).display !== 'none',
                                   null, { timeout: 30000 });
      const shown = await b.page.evaluate(() => {
        const m = document.getElementById('message');
        const r = m.getBoundingClientRect();
        return { text: m.innerText, canvas: getComputedStyle(document.getElementById('canvas')).display,
                 fits: m.scrollHeight <= m.clientHeight && m.scrollWidth <= m.clientWidth &&
                       r.right <= innerWidth && r.bottom <= innerHeight,
                 px: parseFloat(getComputedStyle(m).fontSize) };
      });
      if (!row.says.test(shown.text)) throw new Error('the page says: ' + JSON.stringify(shown.text));
      if (shown.canvas !== 'none') throw new Error('the canvas still shows');
      if (!shown.fits) throw new Error('the message does not fit a ' + small.width + 'x' + small.height + ' screen');
      if (shown.px < 16) throw new Error('the message is set in ' + shown.px + ' px');
      if (b.log.slice(from).some((l) => /^First frame drawn/.test(l))) throw new Error('the game started anyway');
      if (row.query === '?seed=abc') {
        fs.writeFileSync(path.join(os.tmpdir(), 'inkfist-web-bad-address.png'), await b.page.screenshot());
      }
    } catch (e) {
      failures.push(row.query.slice(0, 40) + ': ' + (e && e.message ? e.message : e));
    }
  }
  await b.context.close();
  expect(!failures.length, failures.join('\n    '));
});

check('analytics reach the collector, and the page sends what is left when hidden', async () => {
  // A collector on another port, as the studio's would be: it answers the
  // browser's preflight, keeps every line it is sent and answers 503 until
  // told to take them.
  const bodies = [];
  let taking = false;
  const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST',
                 'Access-Control-Allow-Headers': 'Content-Type, Authorization' };
  const collector = http.createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors).end();
      return;
    }
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const lines = body.split('\n').filter((l) => l);
      bodies.push({ lines: lines.map((l) => JSON.parse(l)), type: req.headers['content-type'], taken: taking });
      if (!taking) {
        res.writeHead(503, cors).end();
        return;
      }
      res.writeHead(200, Object.assign({ 'Content-Type': 'application/json' }, cors))
        .end(JSON.stringify({ stored: lines.length, duplicates: 0 }));
    });
  });
  await new Promise((r) => collector.listen(0, '127.0.0.1', r));
  const collectorUrl = 'http://127.0.0.1:' + collector.address().port;
  const b = await openBrowser({ initScript: `
    window.inkfistAnalyticsUrl = ${JSON.stringify(collectorUrl)};
    window.inkfistFetches = [];
    const pageFetch = window.fetch;
    window.fetch = function (u, o) {
      window.inkfistFetches.push({ url: String(u), keepalive: !!(o && o.keepalive) });
      return pageFetch.apply(this, arguments);
    };` });
  try {
    await b.page.goto(url);
    await b.waitLine(/^First frame drawn/, 30000);
    const sent = (pred) => bodies.some((x) => x.lines.some(pred));
    for (let i = 0; i < 100 && !sent((e) => e.event === 'activate_app'); ++i) await sleep(100);
    expect(sent((e) => e.event === 'activate_app'), 'the app activation never reached the collector: ' +
           b.log.slice(-6).join(' | '));
    const e = bodies[0].lines[0];
    expect(/^[0-9a-f]{32}$/.test(e.install) && e.seq >= 1 && /^[0-9a-f]{16}$/.test(e.session) && e.version,
           'a line without its stamp: ' + JSON.stringify(e));
    expect(bodies[0].type === 'application/x-ndjson', 'content type ' + bodies[0].type);

    // Hidden: the frames stop, so the page itself sends the waiting lines,
    // with keepalive, to the same address.
    const before = bodies.length;
    await b.page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    for (let i = 0; i < 50 && bodies.length === before; ++i) await sleep(100);
    const fetches = await b.page.evaluate(() => window.inkfistFetches);
    const kept = fetches.filter((f) => f.keepalive);
    expect(kept.length === 1 && kept[0].url === collectorUrl + '/v1/events',
           'no keepalive send on hide: ' + JSON.stringify(fetches));
    expect(bodies.length > before && bodies[bodies.length - 1].lines.some((x) => x.event === 'activate_app'),
           'the hidden page sent nothing');

    // Shown again, and the collector takes lines: the game's own retry
    // delivers them, and nothing is left over.
    taking = true;
    await b.page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    for (let i = 0; i < 150 && !bodies.some((x) => x.taken); ++i) await sleep(100);
    expect(bodies.some((x) => x.taken && x.lines.some((l) => l.event === 'activate_app')),
           'the retry after 503 never came');
    expect(!b.log.some((l) => l.startsWith('pageerror')), 'page errors: ' + b.log.filter((l) => l.startsWith('pageerror')));
  } finally {
    await b.context.close();
    collector.close();
  }
});

// --- Running them --------------------------------------------------------------
(async () => {
  executablePath = findChromium();
  if (!executablePath) {
    console.error('webtest: no chromium found (install Debian\'s chromium, or pass --chromium PATH)');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
    console.error('webtest: ' + siteDir + ' has no index.html: run ./scripts/web first');
    process.exit(2);
  }
  const server = await serve(siteDir);
  url = 'http://127.0.0.1:' + server.address().port + '/index.html';
  let passed = 0, failed = 0;
  for (const c of checks) {
    if (only && !c.name.includes(only)) continue;
    const start = Date.now();
    try {
      await c.fn();
      ++passed;
      console.log('PASS ' + c.name + ' (' + ((Date.now() - start) / 1000).toFixed(1) + ' s)');
    } catch (e) {
      ++failed;
      console.log('FAIL ' + c.name + ': ' + (e && e.message ? e.message : e));
    }
  }
  server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
  for (const f of figures) console.log('figure: ' + f);
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exit(failed ? 1 : 0);
})();

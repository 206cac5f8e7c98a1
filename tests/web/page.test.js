// The built page (build/web/) in Debian's Chromium at a phone's size with touch input,
// served from a loopback server. Run by scripts/web-test, which sets TUMBLE_WEB_ROOT,
// TUMBLE_WEB_SHOTS and NODE_PATH (playwright-core).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = process.env.TUMBLE_WEB_ROOT;
const shots = process.env.TUMBLE_WEB_SHOTS;

// A phone held sideways (a 6.1-inch screen), touch only.
const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

let server;
let origin;
let browser;

before(async () => {
  server = http.createServer((request, response) => {
    // The remote flag the consent step asks for (--flag-address), served from the page's own origin.
    if (request.url === '/flag') {
      response.writeHead(200, { 'Content-Type': 'application/json' }).end('{"requtovonta": 0}');
      return;
    }
    const file = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: '/usr/lib/chromium/chromium',
    // WebGL 2 on the CPU: this machine has no GPU.
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Opens the page with the given command line (as the address' query) and gathers what
// the console says.
async function open(context, query) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('pageerror', (error) => problems.push(String(error)));
  page.problems = problems;
  await page.goto(`${origin}/tumble.html?${new URLSearchParams(query)}`);
  return page;
}

const frameNumber = (page) => page.evaluate(() => (window.Browser && Browser.mainLoop.currentFrameNumber) || 0);

async function waitForFrames(page, count) {
  await page.waitForFunction((n) => window.Browser && Browser.mainLoop.currentFrameNumber >= n, count,
                             { timeout: 60000, polling: 100 });
}

// The trace the game writes into its in-memory file system, as rows of numbers by column name.
async function readTrace(page, file) {
  const text = await page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), file);
  const [header, ...lines] = text.trim().split('\n');
  const names = header.split(',');
  return lines.map((line) => Object.fromEntries(line.split(',').map((v, i) => [names[i], Number(v)])));
}

// The trace's last row, once the game has written one.
async function lastRow(page, file) {
  await page.waitForFunction((f) => FS.readFile(f, { encoding: 'utf8' }).trim().includes('\n'), file, { polling: 100 });
  return (await readTrace(page, file)).at(-1);
}

// Waits until the game has taken `steps` physics steps after step `from`.
async function stepsSince(page, file, from, steps) {
  const deadline = Date.now() + 120000;
  while ((await lastRow(page, file)).step < from + steps) {
    assert.ok(Date.now() < deadline, `the game took ${steps} steps in time`);
    await page.waitForTimeout(100);
  }
}

// A finger's drag as the browser reports it (touchstart, touchmove..., touchend); the finger
// stays down until hold() resolves.
async function touchDrag(page, from, to, hold) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });
  await touch('touchStart', from);
  const steps = 8;
  for (let i = 1; i <= steps; ++i) {
    await touch('touchMove', { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps });
    await page.waitForTimeout(30);
  }
  await hold();
  await touch('touchEnd', to);
}

// The game's Canvas scale at this screen (reference 1280 x 720, width and height matched
// half and half), and where canvas points land on the screen.
const canvasScale = Math.sqrt((phone.viewport.width / 1280) * (phone.viewport.height / 720));
const fromBottomLeft = (x, y) => ({ x: x * canvasScale, y: phone.viewport.height - y * canvasScale });
const fromCentre = (x, y) => ({ x: phone.viewport.width / 2 + x * canvasScale, y: phone.viewport.height / 2 + y * canvasScale });

test('the arena draws, keeps drawing and a drag on the stick walks the player', async (t) => {
  const context = await browser.newContext(phone);
  const page = await open(context, { scene: 'arena', trace: '/tmp/arena.csv', watch: 'Player/Root:position.x,Player/Root:position.z' });
  await waitForFrames(page, 1);
  // Software GL draws a few frames a second at this size; a stalled loop draws none.
  const startedAt = Date.now();
  const first = await frameNumber(page);
  await waitForFrames(page, first + 5);
  const fps = ((await frameNumber(page)) - first) / ((Date.now() - startedAt) / 1000);
  t.diagnostic(`arena: ${fps.toFixed(1)} frames/s at ${await page.evaluate(() => Module.canvas.width + 'x' + Module.canvas.height)}`);

  const before = await lastRow(page, '/tmp/arena.csv');
  // The stick's centre: margin 40 plus radius 110 from the bottom left corner. Held for two
  // seconds of game time, however fast this machine draws.
  const stick = fromBottomLeft(150, 150);
  await touchDrag(page, stick, { x: stick.x, y: stick.y - 60 }, () => stepsSince(page, '/tmp/arena.csv', before.step, 100));
  await page.screenshot({ path: path.join(shots, 'arena.png') });
  const after = (await readTrace(page, '/tmp/arena.csv')).at(-1);
  const moved = Math.hypot(after['Player/Root:position.x'] - before['Player/Root:position.x'],
                           after['Player/Root:position.z'] - before['Player/Root:position.z']);
  assert.ok(moved > 1, `the player walked ${moved.toFixed(2)} m`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a tap on the pause button opens the pause menu and Resume closes it', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, { scene: 'arena', trace: '/tmp/pause.csv' });
  await waitForFrames(page, 1);
  const start = (await lastRow(page, '/tmp/pause.csv')).step;
  await stepsSince(page, '/tmp/pause.csv', start, 10);
  // The pause button: 64 x 56, at the top right 16 in and 12 down.
  const pause = { x: phone.viewport.width - 48 * canvasScale, y: 40 * canvasScale };
  await page.touchscreen.tap(pause.x, pause.y);
  // Paused, the game takes no physics steps while the page goes on drawing the menu.
  await waitForFrames(page, (await frameNumber(page)) + 3);
  const pausedAt = (await lastRow(page, '/tmp/pause.csv')).step;
  await waitForFrames(page, (await frameNumber(page)) + 5);
  assert.equal((await lastRow(page, '/tmp/pause.csv')).step, pausedAt, 'no steps while paused');
  await page.screenshot({ path: path.join(shots, 'arena_paused.png') });

  const resume = fromCentre(0, -40);
  await page.touchscreen.tap(resume.x, resume.y);
  await stepsSince(page, '/tmp/pause.csv', pausedAt, 10);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a tap on a video in the list plays it, picture and all', async () => {
  const context = await browser.newContext(phone);
  const watch = 'Canvas/VideoView:active,Canvas/VideoView:VideoPlayer.frame,Canvas/VideoView:VideoPlayer.isPlaying';
  const page = await open(context, { scene: 'video', trace: '/tmp/video.csv', watch });
  await waitForFrames(page, 1);
  const start = await lastRow(page, '/tmp/video.csv');
  assert.equal(start['Canvas/VideoView:active'], 0);
  // The first entry: 760 x 112, 136 below the top, across the middle.
  const entry = { x: phone.viewport.width / 2, y: (136 + 56) * canvasScale };
  await page.touchscreen.tap(entry.x, entry.y);
  await stepsSince(page, '/tmp/video.csv', start.step, 100);
  const playing = await lastRow(page, '/tmp/video.csv');
  assert.equal(playing['Canvas/VideoView:active'], 1);
  assert.equal(playing['Canvas/VideoView:VideoPlayer.isPlaying'], 1);
  assert.ok(playing['Canvas/VideoView:VideoPlayer.frame'] > 10, `frame ${playing['Canvas/VideoView:VideoPlayer.frame']}`);
  await page.screenshot({ path: path.join(shots, 'video.png') });
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a tap on Play in the menu goes to the mode screen', async () => {
  const context = await browser.newContext(phone);
  const watch = 'Canvas/Start:active,Canvas/Modes:active';
  // A Russian device: no consent gate over the menu, and the remote flag from the page's origin.
  const page = await open(context, { language: 'ru', 'flag-address': `${origin}/flag`, trace: '/tmp/menu.csv', watch });
  await waitForFrames(page, 1);
  const start = await lastRow(page, '/tmp/menu.csv');
  assert.deepEqual([start['Canvas/Start:active'], start['Canvas/Modes:active']], [1, 0]);
  await page.screenshot({ path: path.join(shots, 'menu.png') });
  // Play: 380 x 124, its bottom edge 44 above the bottom of the screen, in the middle.
  const play = fromBottomLeft(0, 44 + 62);
  await stepsSince(page, '/tmp/menu.csv', start.step, 30);
  const tappedAt = (await lastRow(page, '/tmp/menu.csv')).step;
  await page.touchscreen.tap(phone.viewport.width / 2, play.y);
  // The screens change once the camera has moved across: within two seconds of game time.
  await stepsSince(page, '/tmp/menu.csv', tappedAt, 100);
  const after = await lastRow(page, '/tmp/menu.csv');
  assert.deepEqual([after['Canvas/Start:active'], after['Canvas/Modes:active']], [0, 1]);
  await page.screenshot({ path: path.join(shots, 'menu_modes.png') });
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('in the runner a finger dragged sideways steers the runner', async () => {
  const context = await browser.newContext(phone);
  const x = 'Solo/Runner Course/Guy 1 Player:position.x';
  const page = await open(context, { scene: 'runner', trace: '/tmp/runner.csv', watch: x });
  await waitForFrames(page, 1);
  // The runner waits 4 s before it starts.
  await stepsSince(page, '/tmp/runner.csv', 0, 220);
  const before = await lastRow(page, '/tmp/runner.csv');
  let during;
  const from = { x: phone.viewport.width / 2, y: phone.viewport.height * 0.6 };
  await touchDrag(page, from, { x: from.x + 300, y: from.y }, async () => {
    await stepsSince(page, '/tmp/runner.csv', before.step, 5);
    during = await lastRow(page, '/tmp/runner.csv');
  });
  await page.screenshot({ path: path.join(shots, 'runner.png') });
  assert.ok(during[x] - before[x] > 0.5, `steered from ${before[x]} to ${during[x]}`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the game fills the window at a capped density and follows a rotation', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, { scene: 'ui_demo' });
  await waitForFrames(page, 1);
  const size = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height,
    document.getElementById('loading').classList.contains('done')]);
  // 2.625 device pixels per CSS pixel, drawn at the page's cap of 2.
  assert.deepEqual(await size(), [915 * 2, 412 * 2, true]);
  await page.setViewportSize({ width: 412, height: 915 });
  await page.waitForFunction(() => Module.canvas.width === 412 * 2, null, { polling: 100 });
  await waitForFrames(page, (await frameNumber(page)) + 3);
  assert.deepEqual(await size(), [412 * 2, 915 * 2, true]);
  await page.screenshot({ path: path.join(shots, 'ui_demo_portrait.png') });
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Every scene the game ships, whichever have been added since this was written.
const scenes = fs.readdirSync(path.join(__dirname, '../../assets/scenes')).filter((f) => f.endsWith('.json'))
  .map((f) => path.basename(f, '.json'));

test('every scene loads and draws with a quiet console', async (t) => {
  const context = await browser.newContext(phone);
  for (const scene of scenes) {
    await t.test(scene, async () => {
      const page = await open(context, { scene });
      await page.waitForFunction(() => document.getElementById('loading').classList.contains('done') ||
                                       document.getElementById('status').textContent.startsWith('tumble'));
      assert.equal(await page.evaluate(() => document.getElementById('status').textContent), 'Starting…');
      await waitForFrames(page, 10);
      await page.screenshot({ path: path.join(shots, `scene_${scene}.png`) });
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
  await context.close();
});

test('a scene that cannot load says why on the page', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, { scene: 'no_such_scene' });
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('no_such_scene'));
  assert.match(await page.evaluate(() => document.getElementById('status').textContent), /cannot open the file/);
  assert.equal(await frameNumber(page), 0);
  await context.close();
});

test('the consent setting the game writes survives a reload', async () => {
  const context = await browser.newContext(phone);
  const watch = 'VontaAds:VontaAds.isShowedGdprPanelInt';
  const stored = async (page) => (await lastRow(page, '/tmp/ads.csv'))[watch];
  const query = (language) => ({ scene: 'ads_demo', language, trace: '/tmp/ads.csv', watch, log: '/tmp/ads.log',
                                  'flag-address': `${origin}/flag` });
  // A device language without the consent gate: the game notes the gate as passed and saves it,
  // then asks for the remote flag over the browser's fetch.
  const page = await open(context, query('ru'));
  await waitForFrames(page, 1);
  assert.equal(await stored(page), 1);
  await page.waitForFunction(() => FS.readFile('/tmp/ads.log', { encoding: 'utf8' }).includes('USPEH!'), null,
                             { polling: 100, timeout: 30000 });
  await page.waitForFunction(() => !Module.persistingDataFolder());
  // Now a language with the gate: it stays closed, as the saved setting says it was passed.
  await page.goto(`${origin}/tumble.html?${new URLSearchParams(query('de'))}`);
  await waitForFrames(page, 1);
  assert.equal(await stored(page), 1);
  assert.deepEqual(page.problems, []);
  await context.close();

  // A browser profile of its own has nothing saved: the gate opens.
  const fresh = await browser.newContext(phone);
  const other = await open(fresh, { scene: 'ads_demo', language: 'de', trace: '/tmp/ads.csv', watch });
  await waitForFrames(other, 1);
  assert.equal(await stored(other), 0);
  await fresh.close();
});

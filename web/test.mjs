// Plays the browser build in headless Chromium on a touch phone viewport: the start screen
// draws, a tap starts the race, a held finger grows the legs, and coins won survive a reload.
//   node web/test.mjs [BUILD_DIR]   (default build/web/app; SHOTS=DIR saves phone screenshots)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const dir = path.resolve(process.argv[2] || 'build/web/app');
const shots = process.env.SHOTS ? path.resolve(process.env.SHOTS) : '';
const phone = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
// The UI canvas is 540×960 units fitted into the viewport; this is the race driver's spot over
// the game world, clear of every menu.
const fit = Math.min(phone.width / 540, phone.height / 960);
const worldPoint = { x: phone.width / 2 + (270 - 270) * fit, y: (phone.height - 960 * fit) / 2 + (960 - 560) * fit };

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(dir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(path.join(os.tmpdir(), 'stilts-chromium-'));
const args = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args, userDataDir: profile,
});

let failures = 0;
const figures = {};
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
}

async function state(page) {
  return page.evaluate(() => (window.Module && Module.state ? Module.state() : null));
}
async function waitFor(page, what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what}; state ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
// What the phone shows: a screenshot read back through a 2D canvas in the page.
async function pixels(page, name) {
  const png = await page.screenshot({ encoding: 'base64' });
  if (shots) writeFileSync(path.join(shots, `${name}.png`), Buffer.from(png, 'base64'));
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      if (d[i] + d[i + 1] + d[i + 2] > 60) lit++;
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
    }
    return { width: c.width, height: c.height, lit: lit / (d.length / (4 * 7)), colours: colours.size };
  }, png);
}
async function openPage(query = '') {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel) Mobile' });
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') console.log(`console: ${m.text()}`); });
  await page.goto(base + query, { waitUntil: 'load' });
  return page;
}

try {
  // The first visit: start screen, tap, hold.
  let page = await openPage('?seed=5');
  await page.waitForFunction(() => window.stiltsFirstFrameMs, { timeout: 30000 });
  figures.firstFrameMs = Math.round(await page.evaluate(() => window.stiltsFirstFrameMs));
  let s = await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene' && x.frames > 30, 30);
  await new Promise((r) => setTimeout(r, 1000));
  const start = await pixels(page, 'phone-start-screen');
  check(start.width === Math.round(phone.width * phone.deviceScaleFactor), 'the screenshot is phone-sized', `${start.width}×${start.height}`);
  s = await state(page);
  check(s.width === Math.round(phone.width * phone.deviceScaleFactor) && s.height === Math.round(phone.height * phone.deviceScaleFactor),
    'the canvas follows the page size × device pixel ratio', `${s.width}×${s.height}`);
  check(start.lit > 0.5 && start.colours > 20, 'the start screen draws', `${Math.round(start.lit * 100)}% lit, ${start.colours} colours`);
  check(!s.onPlay, 'the race waits for the player');

  await page.touchscreen.tap(worldPoint.x, worldPoint.y);
  s = await waitFor(page, 'the race to start', (x) => x.onPlay, 5);
  check(s.onPlay, 'a tap starts the race');
  await new Promise((r) => setTimeout(r, 1500));  // the legs settle back to their shortest
  const before = (await state(page)).legSize;
  await page.touchscreen.touchStart(worldPoint.x, worldPoint.y);
  await new Promise((r) => setTimeout(r, 700));
  const held = (await state(page)).legSize;
  await pixels(page, 'phone-race');
  await page.touchscreen.touchEnd();
  await new Promise((r) => setTimeout(r, 1200));
  const released = (await state(page)).legSize;
  check(held > before + 0.2, 'a held touch grows the legs', `${before.toFixed(2)} → ${held.toFixed(2)}`);
  check(released < held, 'lifting the finger shrinks them', `${held.toFixed(2)} → ${released.toFixed(2)}`);
  // A second finger while the first is down does not steer.
  await page.close();

  // A full race played by the autopilot through the page; its coins must be in IndexedDB.
  page = await openPage('?autoplay&seed=3');
  s = await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  const coinsBefore = s.coins;
  const raceStart = Date.now();
  s = await waitFor(page, 'a finished race with its coins saved',
    (x) => x.races >= 1 && x.coins > coinsBefore && !x.behind, 240);
  figures.raceSeconds = Math.round((Date.now() - raceStart) / 1000);
  figures.frameMsMean = s.frameMsMean;
  figures.frameMsMax = s.frameMsMax;
  figures.animationFrameMs = s.tickMs;
  figures.gameTimePerRealTime = +(s.time / ((Date.now() - raceStart) / 1000 + 3)).toFixed(2);
  await page.waitForFunction(() => Module.stiltsSyncs.done + Module.stiltsSyncs.failed >= Module.stiltsSyncs.started, { timeout: 10000 });
  await pixels(page, 'phone-end-of-race');
  const won = s.coins;
  figures.syncMs = await page.evaluate(() => Module.stiltsSyncs.lastMs);
  await page.goto(base, { waitUntil: 'load' });
  s = await waitFor(page, 'the reloaded game', (x) => x.scene === 'SampleScene', 30);
  check(s.coins === won && won > coinsBefore, 'coins won survive a page reload', `${coinsBefore} → ${won}, after reload ${s.coins}`);
  await page.close();
} catch (e) {
  check(false, 'the page test ran to the end', e.message);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

for (const f of ['stilts.wasm', 'stilts.data', 'stilts.js']) {
  const raw = readFileSync(path.join(dir, f));
  figures[f] = { bytes: raw.length, gzipped: zlib.gzipSync(raw, { level: 9 }).length };
}
console.log(`figures ${JSON.stringify(figures)}`);
check(figures['stilts.wasm'].gzipped <= 2 * 1024 * 1024, 'the wasm is at most 2 MB gzipped');
process.exit(failures ? 1 : 0);

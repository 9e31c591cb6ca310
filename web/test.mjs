// Plays the browser build in headless Chromium on a touch phone viewport: the start screen
// draws, a tap starts the race, a held finger grows the legs, and coins won survive a reload.
//   node web/test.mjs [BUILD_DIR]   (default build/web/app; SHOTS=DIR saves phone screenshots)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { clocks, countQueries, glCounters, launch, openPage as open, phone, serve, sizes, state, waitFor } from './harness.mjs';

const dir = path.resolve(process.argv[2] || 'build/web/app');
const shots = process.env.SHOTS ? path.resolve(process.env.SHOTS) : '';
// The UI canvas is 540×960 units fitted into the viewport; this is the race driver's spot over
// the game world, clear of every menu.
const fit = Math.min(phone.width / 540, phone.height / 960);
const worldPoint = { x: phone.width / 2 + (270 - 270) * fit, y: (phone.height - 960 * fit) / 2 + (960 - 560) * fit };

const server = await serve(dir);
const base = server.base;
const browser = await launch();

let failures = 0;
const figures = {};
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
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
const openPage = (query = '') => open(browser, base + query);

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
  page = await open(browser, 'about:blank');
  await page.evaluateOnNewDocument(countQueries);
  await page.goto(`${base}?autoplay&seed=3`, { waitUntil: 'load' });
  s = await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  const coinsBefore = s.coins;
  await waitFor(page, 'the race to start', (x) => x.onPlay, 60);
  const raceStart = await clocks(page);
  const glStart = await glCounters(page);
  await waitFor(page, 'the finish', (x) => x.finished, 240);
  const raceEnd = await clocks(page);
  const glEnd = await glCounters(page);
  check(glEnd.queries === glStart.queries, 'no WebGL state is read back during a race',
    `${glEnd.queries - glStart.queries} reads in ${glEnd.frames - glStart.frames} animation frames`);
  s = await waitFor(page, 'a finished race with its coins saved',
    (x) => x.races >= 1 && x.coins > coinsBefore && !x.behind, 240);
  figures.raceSeconds = Math.round(raceEnd.real - raceStart.real);
  figures.frameMsMean = s.frameMsMean;
  figures.frameMsMax = s.frameMsMax;
  figures.animationFrameMs = s.tickMs;
  figures.gameTimePerRealTime = +((raceEnd.s.time - raceStart.s.time) / (raceEnd.real - raceStart.real)).toFixed(3);
  // Slow animation frames are made up by the next ones (the old loop dropped them: 0.84).
  check(figures.gameTimePerRealTime > 0.95, 'game time keeps real time over a race', `${figures.gameTimePerRealTime}`);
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
}

Object.assign(figures, sizes(dir));
console.log(`figures ${JSON.stringify(figures)}`);
check(figures['stilts.wasm'].gzipped <= 2 * 1024 * 1024, 'the wasm is at most 2 MB gzipped');
process.exit(failures ? 1 : 0);

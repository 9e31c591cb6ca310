// What the page test and the measuring script share: a local server for the build, headless
// Chromium on a touch phone viewport, and reading the game's state from the page.
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

// A 6.7-inch phone held upright: 1082×2402 device pixels (DPR=N measures another pixel ratio).
export const phone = {
  width: 412, height: 915, deviceScaleFactor: Number(process.env.DPR) || 2.625, isMobile: true, hasTouch: true,
};
const userAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel) Mobile';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves `dir` on 127.0.0.1 (a secure origin: service workers may register there). `offline()`
// makes it refuse every request, as a phone without network would see.
export async function serve(dir) {
  let down = false;
  const server = http.createServer((req, res) => {
    if (down) {
      req.socket.destroy();
      return;
    }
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
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    offline(on = true) { down = on; },
    close() { server.closeAllConnections(); server.close(); },
  };
}

export async function launch() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'stilts-chromium-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=user-gesture-required',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args, userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent });
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') console.log(`console: ${m.text()}`); });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export async function state(page) {
  return page.evaluate(() => (window.Module && Module.state ? Module.state() : null));
}

export async function waitFor(page, what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what}; state ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits for `seconds` of game time: what a player's finger does in a stretch of the race, on a
// machine too loaded to give the page its frames on time.
export async function gameSeconds(page, seconds, timeoutSeconds = 60) {
  const from = (await state(page)).time;
  return waitFor(page, `${seconds} s of game time`, (x) => x.time >= from + seconds, timeoutSeconds);
}

// The page's own clock beside the game's: their ratio over a stretch is the game's pace.
export async function clocks(page) {
  return page.evaluate(() => ({
    real: performance.now() / 1000, s: Module.state(), frames: { ...window.stiltsFrameClock },
  }));
}

export function sizes(dir) {
  const out = {};
  for (const f of ['stilts.wasm', 'stilts.data', 'stilts.js']) {
    const raw = readFileSync(path.join(dir, f));
    out[f] = { bytes: raw.length, gzipped: zlib.gzipSync(raw, { level: 9 }).length };
  }
  return out;
}

// Installed before the page's scripts (page.evaluateOnNewDocument): counts the WebGL state reads
// the page makes, each of which may stall the CPU until the GPU has caught up, and the
// animation frames. The frames' own clock: when the last one began, and the real time lost to
// gaps a game may give up as stalls (longer than kStallSeconds in app/main_loop_web.cpp, each
// run as a single frame), so a check of the game's pace needs no word of the game's own.
export function countQueries() {
  window.stiltsGlQueries = 0;
  window.stiltsAnimationFrames = 0;
  window.stiltsFrameClock = { last: 0, stalled: 0 };
  const proto = WebGL2RenderingContext.prototype;
  for (const name of ['getParameter', 'isEnabled', 'getError']) {
    const real = proto[name];
    proto[name] = function (...a) { window.stiltsGlQueries++; return real.apply(this, a); };
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf((t) => {
    window.stiltsAnimationFrames++;
    const clock = window.stiltsFrameClock;
    const now = performance.now() / 1000;
    if (clock.last && now - clock.last > 0.25) clock.stalled += now - clock.last - 1 / 60;
    clock.last = now;
    f(t);
  });
}
// Installed before the page's scripts: the wall time the page spends blocked in reading back
// shaders and programs (status, logs, uniform and attribute locations) before its first frame.
// Each such read waits until the GPU process has compiled and linked what it asks about.
export function timeShaderReads() {
  window.stiltsShaderReads = { ms: 0, calls: 0 };
  const proto = WebGL2RenderingContext.prototype;
  for (const name of ['getShaderParameter', 'getProgramParameter', 'getShaderInfoLog', 'getProgramInfoLog',
    'getUniformLocation', 'getAttribLocation']) {
    const real = proto[name];
    proto[name] = function (...a) {
      if (window.stiltsFirstFrameMs) return real.apply(this, a);
      const t0 = performance.now();
      try { return real.apply(this, a); } finally {
        window.stiltsShaderReads.ms += performance.now() - t0;
        window.stiltsShaderReads.calls++;
      }
    };
  }
}
// Installed before the page's scripts: when the wasm was compiled and instantiated, in
// milliseconds from the page's navigation (window.stiltsWasmReadyMs).
export function timeWasm() {
  for (const name of ['instantiateStreaming', 'instantiate']) {
    const real = WebAssembly[name];
    if (!real) continue;
    WebAssembly[name] = function (...a) {
      return real.apply(this, a).then((r) => {
        window.stiltsWasmReadyMs = window.stiltsWasmReadyMs || performance.now();
        return r;
      });
    };
  }
}

// Where a first visit's time went, in milliseconds from the page's navigation: when the script,
// the wasm and the data file were downloaded, when the wasm was ready, the steps the build notes
// itself (Module.stiltsStartUp, when it has them) and the first frame.
export const startUp = (page) => page.evaluate(() => {
  const out = {};
  for (const e of performance.getEntriesByType('resource')) {
    const file = e.name.split('/').pop();
    if (/^stilts\.(js|wasm|data)$/.test(file)) out[`${file.split('.')[1]}Downloaded`] = e.responseEnd;
  }
  if (window.stiltsWasmReadyMs) out.wasmReady = window.stiltsWasmReadyMs;
  Object.assign(out, (window.Module && Module.stiltsStartUp) || {});
  out.firstFrame = window.stiltsFirstFrameMs;
  return Object.fromEntries(Object.entries(out).sort((a, b) => a[1] - b[1]).map(([k, v]) => [k, Math.round(v)]));
});

export const glCounters = (page) =>
  page.evaluate(() => ({ queries: window.stiltsGlQueries, frames: window.stiltsAnimationFrames }));

// Installed before the page's scripts: counts the calls to navigator.vibrate (the call still
// goes through).
export function countVibrations() {
  window.stiltsVibrations = 0;
  const real = navigator.vibrate ? navigator.vibrate.bind(navigator) : () => false;
  navigator.vibrate = (pattern) => { window.stiltsVibrations++; return real(pattern); };
}

// What the page's sound is doing: no context until the first gesture.
export const sound = (page) => page.evaluate(() => {
  const a = Module.stiltsAudio;
  return {
    context: a && a.ctx ? a.ctx.state : 'none', effects: a ? a.effectsStarted : 0,
    music: !!(a && a.music), musicStarts: a ? a.musicStarts : 0, vibrations: window.stiltsVibrations,
  };
});

// Taps the middle of the UI element of that name; false when it is not on screen.
export async function tapElement(page, name) {
  let r = await page.evaluate((n) => Module.element(n), name);
  // A button just shown ignores taps for a moment: wait it out rather than tap into nothing.
  for (let i = 0; r && r.fresh && i < 20; i++) {
    await sleep(50);
    r = await page.evaluate((n) => Module.element(n), name);
  }
  if (!r) return false;
  await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
  await sleep(250);
  return true;
}

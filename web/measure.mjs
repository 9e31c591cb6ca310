// The browser build's figures on the phone viewport (1082×2402 device pixels): first frame, where
// its time went (startUp) and the time blocked in reading back shaders before it, CPU per drawn
// frame inside the wasm, WebGL state reads per animation frame, game time per real time over a
// race, the IndexedDB copy, and the gzipped download. Given several builds it measures them in turn, ROUNDS times (default 1),
// so that their figures come from one run on the same machine load.
// KILL=1 measures instead what a killed tab loses, in the middle of a race and between races.
//   node web/measure.mjs [BUILD_DIR...]   (default build/web/app; prints one JSON line per run)
import path from 'node:path';
import {
  clocks, countQueries, glCounters as counters, launch, openPage, serve, sizes, startUp, timeShaderReads, timeWasm, waitFor,
} from './harness.mjs';

const dirs = (process.argv.length > 2 ? process.argv.slice(2) : ['build/web/app']).map((d) => path.resolve(d));
const rounds = Number(process.env.ROUNDS || 1);

async function measure(dir) {
  const server = await serve(dir);
  const browser = await launch();
  const f = { build: path.relative(process.cwd(), dir) };
  try {
    const page = await openPage(browser, 'about:blank');
    await page.evaluateOnNewDocument(countQueries);
    await page.evaluateOnNewDocument(timeShaderReads);
    await page.evaluateOnNewDocument(timeWasm);
    await page.goto(`${server.base}?autoplay&seed=3`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.stiltsFirstFrameMs, { timeout: 30000 });
    f.firstFrameMs = Math.round(await page.evaluate(() => window.stiltsFirstFrameMs));
    const reads = await page.evaluate(() => window.stiltsShaderReads);
    f.shaderReadsBeforeFirstFrame = reads.calls;
    f.shaderReadMsBeforeFirstFrame = +reads.ms.toFixed(1);
    f.startUp = await startUp(page);
    await waitFor(page, 'the race to start', (x) => x.onPlay, 60);
    const a = await clocks(page);
    const qa = await counters(page);
    await waitFor(page, 'the finish', (x) => x.finished, 240);
    const b = await clocks(page);
    const qb = await counters(page);
    f.raceRealSeconds = +(b.real - a.real).toFixed(2);
    f.gameTimePerRealTime = +((b.s.time - a.s.time) / (b.real - a.real)).toFixed(3);
    if (b.s.stalled !== undefined) f.stalledSeconds = +(b.s.stalled - a.s.stalled).toFixed(2);
    // Over the race alone where the build says how many frames it drew; else since the start.
    f.drawnFrameMs = b.s.drawn !== undefined
      ? +((b.s.frameMsSum - a.s.frameMsSum) / Math.max(1, b.s.drawn - a.s.drawn)).toFixed(2)
      : b.s.frameMsMean;
    f.drawnFrameMsMax = b.s.frameMsMax;
    if (b.s.drawCallsSum !== undefined) {
      f.drawCallsPerFrame = +((b.s.drawCallsSum - a.s.drawCallsSum) / Math.max(1, b.s.drawn - a.s.drawn)).toFixed(1);
      f.drawCallsMax = b.s.drawCallsMax;
    }
    f.animationFrameMs = +((b.real - a.real) * 1000 / Math.max(1, qb.frames - qa.frames)).toFixed(1);
    f.glQueriesPerAnimationFrame = +((qb.queries - qa.queries) / Math.max(1, qb.frames - qa.frames)).toFixed(2);
    await waitFor(page, 'the race saved', (x) => x.races >= 1 && !x.behind, 60);
    await page.waitForFunction(() => Module.stiltsSyncs.done + Module.stiltsSyncs.failed >= Module.stiltsSyncs.started,
      { timeout: 10000 });
    f.syncMs = +(await page.evaluate(() => Module.stiltsSyncs.lastMs)).toFixed(1);
  } finally {
    await browser.close();
    server.close();
  }
  for (const [file, s] of Object.entries(sizes(dir))) f[`${file}Gzipped`] = s.gzipped;
  return f;
}

// A tab killed (the renderer crashed through the DevTools protocol, as a phone reclaiming its
// memory would) in the middle of a race and between races: what the reopened game still has.
async function kill(dir) {
  const server = await serve(dir);
  const browser = await launch();
  const f = { build: path.relative(process.cwd(), dir) };
  const crash = async (page) => {
    const cdp = await page.createCDPSession();
    // The renderer dies without answering.
    await Promise.race([cdp.send('Page.crash').catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
    await page.close().catch(() => {});
  };
  const reopen = async () => {
    const page = await openPage(browser, server.base);
    return [page, await waitFor(page, 'the reopened game', (x) => x.scene === 'SampleScene', 60)];
  };
  try {
    // Mid-race: a few seconds after coins were last won on the track.
    let page = await openPage(browser, `${server.base}?autoplay&seed=3`);
    const s0 = await waitFor(page, 'the race', (x) => x.onPlay, 60);
    const won = await waitFor(page, 'track coins', (x) => x.coins >= s0.coins + 3, 120);
    await new Promise((r) => setTimeout(r, 3000));
    const atKill = await page.evaluate(() => Module.state());
    await crash(page);
    let after;
    [page, after] = await reopen();
    f.midRace = { coinsAtKill: atKill.coins, coinsKept: after.coins, lost: atKill.coins - after.coins,
      secondsSinceCoins: +(atKill.time - won.time).toFixed(1) };
    await page.close();
    // Between races: just after the end-of-race copy to IndexedDB began.
    page = await openPage(browser, `${server.base}?autoplay&seed=5`);
    const done = await waitFor(page, 'the end of a race', (x) => x.races >= 1 && !x.behind, 240);
    await crash(page);
    [page, after] = await reopen();
    f.betweenRaces = { coinsAtKill: done.coins, coinsKept: after.coins, lost: done.coins - after.coins };
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
  return f;
}

for (let r = 0; r < rounds; ++r)
  for (const dir of dirs) console.log(JSON.stringify(process.env.KILL ? await kill(dir) : await measure(dir)));

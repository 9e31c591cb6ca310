// Plays the browser build in headless Chromium on a touch phone viewport: the start screen
// draws, a tap starts the race and the sound, a held finger grows the legs, the HUD hangs from
// the top, a hidden tab pauses, a race sounds and vibrates unless the settings say not to, its
// moments read right (standings, place, finish bonus), coins won survive a reload (and a first
// read of them that fails), and offline no video is offered.
//   node web/test.mjs [BUILD_DIR]   (default build/web/app; SHOTS=DIR saves phone screenshots)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  clocks, countQueries, countVibrations, gameSeconds, glCounters, launch, openPage as open, phone, serve, sizes, sleep, sound, state,
  tapElement, waitFor,
} from './harness.mjs';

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

// Fingertip-sized: every button a finger can press on a screen is at least 48 CSS px both ways,
// with 8 px between any two. Each screen is measured once, under its name.
const walked = {};
const measured = new Set();
async function measureButtons(page, screen) {
  // A touch blocker behind a popup is not a button anyone aims at.
  const buttons = (await page.evaluate(() => Module.buttons()))
    .filter((b) => b.w * b.h < 0.4 * phone.width * phone.height);
  // Each set of buttons a screen shows is measured once (a screen whose buttons come one by one
  // is measured at each step).
  const key = `${screen}: ${buttons.map((b) => b.name).sort().join(' ')}`;
  if (!buttons.length || measured.has(key)) return;
  measured.add(key);
  walked[screen] = buttons.length;
  const small = buttons.filter((b) => b.w < 48 || b.h < 48).map((b) => `${b.name} ${b.w.toFixed(0)}×${b.h.toFixed(0)}`);
  const close = [];
  for (let i = 0; i < buttons.length; i++) {
    for (let j = i + 1; j < buttons.length; j++) {
      const a = buttons[i], b = buttons[j];
      const gap = Math.max(b.x - (a.x + a.w), a.x - (b.x + b.w), b.y - (a.y + a.h), a.y - (b.y + b.h));
      if (gap < 8) close.push(`${a.name}/${b.name} ${gap.toFixed(0)} px`);
    }
  }
  check(!small.length && !close.length, `${screen}: ${buttons.length} buttons a fingertip wide, 8 px apart`,
    [...small, ...close].join('; '));
}
// Which screen after the line these buttons belong to, or ''.
function endScreen(names) {
  return names.includes('ChestNextButton') || names.includes('CloseChestMenu') || names.includes('ChestNoThanks') ? 'chest room'
    : names.some((n) => ['ClaimSkinButton', 'SkinNoThanks', 'SkinNextButton'].includes(n)) ? 'skin popup'
      : names.includes('NextLevelButton') || names.includes('ChestMenuButton') ? 'end of race, win'
        : names.includes('SkipLevelButton') || names.includes('RaceAgainButton') ? 'end of race, loss'
          : names.includes('ContinueButton') || names.includes('X2Button') ? 'finish bonus' : '';
}
// The screens an autopilot's race passes through after the line, each measured as it shows.
async function walkEndOfRace(page, until, seconds = 240) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    const names = (await page.evaluate(() => Module.buttons())).map((b) => b.name);
    const screen = endScreen(names);
    if (screen) await measureButtons(page, screen);
    if (until(s)) return s;
    if (Date.now() > end) throw new Error(`timed out after ${seconds} s at the end of a race; state ${JSON.stringify(s)}`);
    await sleep(100);
  }
}

// The player's racer carries "YOU", on screen where the racer is.
async function checkYouMarker(page, when) {
  const you = await page.evaluate(() => Module.element('YouMarker'));
  const onScreen = you && you.x >= 0 && you.y >= 0 && you.x + you.w <= phone.width && you.y + you.h <= phone.height;
  check(onScreen, `"YOU" marks the player's racer ${when}`, you ? `at ${you.x.toFixed(0)},${you.y.toFixed(0)}` : 'not shown');
}

// After the line the page presses each screen's way on itself, never a video, as a newcomer
// would, measuring every screen as it shows; the autopilot only races. Says how the race ended.
const onward = ['ContinueButton', 'NoThanks', 'SkinNextButton', 'SkinNoThanks', 'ChestMenuButton', 'ChestNextButton',
  'ChestNoThanks', 'NextLevelButton', 'RaceAgainButton'];
async function walkMenusByHand(seed) {
  const page = await openPage(`?autoplay&menus-by-hand&seed=${seed}`);
  await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  // A start tap inside the gauge's band, as the note under it asks.
  await waitFor(page, 'the needle in the band', (x) => x.perfectNow, 30);
  await page.touchscreen.tap(worldPoint.x, worldPoint.y);
  await waitFor(page, 'the finish', (x) => x.finished, 240);
  let result = '';
  const end = Date.now() + 120000;
  while ((await state(page)).races < 1) {
    if (Date.now() > end) throw new Error(`the menus after race ${seed} never led to the next race`);
    const names = (await page.evaluate(() => Module.buttons())).map((b) => b.name);
    const screen = endScreen(names);
    if (screen) {
      await measureButtons(page, screen);
      if (screen.startsWith('end of race')) result = screen;
    }
    const closedChest = names.find((n) => /^Chest\d$/.test(n));
    const next = screen === 'chest room' && closedChest ? closedChest : onward.find((n) => names.includes(n));
    if (next) await tapElement(page, next);
    else await sleep(150);
  }
  await page.close();
  return result;
}

// A screen opened directly (?open=), as the window's --open does, measured and pictured.
async function openScreen(screen, ways, name) {
  const page = await openPage(`?open=${screen}&seed=2`);
  await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  // Open once these buttons show.
  const shown = await page.waitForFunction((w) => Module.buttons().some((b) => w.includes(b.name)),
    { timeout: 20000 }, ways).then(() => true, () => false);
  await sleep(1500);  // the menu has faded in
  await measureButtons(page, name);
  await pixels(page, `phone-${screen}`);
  await page.close();
  return shown;
}

// The race's key moments, watched from the start to the end-of-race menu: the standings name
// each racer once, the place shows the moment the player crosses, and the finish bonus opens
// with the multiplier of the block the racer is seen on. Keeps the finish and the result screen.
async function watchRaceMoments(page, label) {
  const seen = { rowsChecked: 0, duplicateRows: '', place: '', placeDelayMs: -1, bonus: '', under: '' };
  let finishedAt = 0;
  for (const end = Date.now() + 240000; Date.now() < end;) {
    const x = await state(page);
    if (x && x.finished) {
      const screen = endScreen((await page.evaluate(() => Module.buttons())).map((b) => b.name));
      if (screen) await measureButtons(page, screen);
    }
    if (x && x.onPlay && !x.finished && x.rows.every((r) => r !== '---')) {
      seen.rowsChecked++;
      if (new Set(x.rows).size !== x.rows.length && !seen.duplicateRows) seen.duplicateRows = x.rows.join(', ');
    }
    if (x && x.finished && !finishedAt) finishedAt = Date.now();
    if (x && x.place && !seen.place) {
      seen.place = x.place;
      seen.placeDelayMs = finishedAt ? Date.now() - finishedAt : 0;
    }
    if (x && x.bonus && !seen.bonus) {
      seen.bonus = x.bonus;
      seen.under = x.under;
      if (shots) {  // once the popup has faded in, the racer still on its block
        await sleep(450);
        await pixels(page, `phone-finish${label}`);
      }
    }
    // The result screen once its way on shows (a loss's RACE AGAIN waits while a video is
    // offered): taken at once, before the autopilot presses it.
    const wayOn = ['NextLevelButton', 'ChestMenuButton', 'RaceAgainButton'];
    if (x && x.finished && seen.bonus && (await page.evaluate((n) => n.some((b) => Module.element(b)), wayOn))) {
      seen.won = x.won;
      await pixels(page, seen.won ? `phone-win${label}` : `phone-loss${label}`);
      break;
    }
    await sleep(80);
  }
  return seen;
}

function checkRaceMoments(m) {
  check(m.rowsChecked > 0 && !m.duplicateRows, 'the standings name each racer once',
    m.duplicateRows || `${m.rowsChecked} samples`);
  check(/^(1ST!|2ND|3RD|4TH)$/.test(m.place) && m.placeDelayMs >= 0 && m.placeDelayMs < 1000,
    'the place shows the moment the player crosses the line', `${m.place} after ${m.placeDelayMs} ms`);
  check(m.bonus !== '' && m.bonus === m.under, "the finish bonus's multiplier is the block the racer is on",
    `bonus ${m.bonus}, block ${m.under || 'none'}`);
}

// Offline no video can load: the simulated networks fill nothing, so no video offer shows.
async function checkNoVideoOffersOffline(page) {
  const offers = ['CoinRewardButton', 'FreeSpeedUpgrade', 'FreeScalingSpeedUpgrade'];
  let shown = '';
  for (let i = 0; i < 12 && !shown; i++) {
    await sleep(500);
    shown = (await page.evaluate((names) => names.filter((n) => Module.element(n)), offers)).join(', ');
  }
  const onLine = await page.evaluate(() => navigator.onLine);
  check(!onLine && !shown, 'offline the start screen offers no video', `${shown || 'none shown'}, navigator.onLine ${onLine}`);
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
  check((await sound(page)).context === 'none', 'no sound before the first tap');

  // The name field is typed into through the page's own input, the one a phone's keyboard opens
  // for; Enter ends the edit and the name is the player's.
  await measureButtons(page, 'start');
  await checkYouMarker(page, 'on the start screen');
  if (await tapElement(page, 'SkinsButton')) {
    await sleep(500);
    await measureButtons(page, 'skin panel');
    await pixels(page, 'phone-skin-panel');
    await tapElement(page, 'CloseSkinPanel');
  }
  // A video offer opens the video over the screen; its close button skips it.
  if (await tapElement(page, 'CoinRewardButton')) {
    const video = await page.waitForFunction(() => Module.element('AdVideoClose'), { timeout: 30000 })
      .then(() => true, () => false);
    await measureButtons(page, 'video overlay');
    await tapElement(page, 'AdVideoClose');
    const closed = await page.waitForFunction(() => !Module.element('AdVideoTouchBlocker') && !Module.element('AdVideoClose'),
      { timeout: 10000 }).then(() => true, () => false);
    check(video && closed, 'a video offer opens the video, and its close button closes it');
  }
  check(await tapElement(page, 'PlayerNameField'), 'the name field shows before the race');
  const typing = await page.waitForFunction(() => {
    const e = document.getElementById('stilts-text');
    return e && e.style.display !== 'none' && document.activeElement === e;
  }, { timeout: 5000 }).then(() => true, () => false);
  check(typing, 'a tap on the name field focuses a text input over it');
  if (typing) {
    await page.evaluate(() => { document.getElementById('stilts-text').value = ''; });
    await page.keyboard.type('Ann');
    await page.keyboard.press('Enter');
    s = await waitFor(page, 'the typed name', (x) => x.playerName === 'Ann', 5).catch(() => state(page));
    const hidden = await page.evaluate(() => document.getElementById('stilts-text').style.display === 'none');
    check(s.playerName === 'Ann' && hidden, "the typed name is the player's once Enter ends the edit",
      `name ${s.playerName}, input hidden ${hidden}`);
  }

  await page.touchscreen.tap(worldPoint.x, worldPoint.y);
  s = await waitFor(page, 'the race to start', (x) => x.onPlay, 5);
  check(s.onPlay, 'a tap starts the race');
  let a = await sound(page);
  check(a.context === 'running' && a.effects >= 1 && a.music, 'the first tap starts the sound',
    `context ${a.context}, ${a.effects} effects, music ${a.music}`);
  const hud = await page.evaluate(() => [Module.element('PauseButton'), Module.element('LevelNumber')]);
  const hudBottom = Math.max(...hud.filter(Boolean).map((r) => r.y + r.h));
  check(hud[0] && hudBottom <= phone.height / 10, "the HUD's top row lies within the top tenth of the screen",
    `bottom at ${hudBottom.toFixed(0)} of ${phone.height} px`);
  await measureButtons(page, 'race');
  await checkYouMarker(page, 'in the race');
  const before = (await gameSeconds(page, 1.5)).legSize;  // the legs settle back to their shortest
  await page.touchscreen.touchStart(worldPoint.x, worldPoint.y);
  const held = (await gameSeconds(page, 0.7)).legSize;
  await pixels(page, 'phone-race');
  await page.touchscreen.touchEnd();
  const released = (await gameSeconds(page, 1.2)).legSize;
  check(held > before + 0.2, 'a held touch grows the legs', `${before.toFixed(2)} → ${held.toFixed(2)}`);
  check(released < held, 'lifting the finger shrinks them', `${held.toFixed(2)} → ${released.toFixed(2)}`);

  // Another tab in front hides this one: the race stops with its pause menu, the sound with it.
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(300);
  s = await state(page);
  a = await sound(page);
  await other.close();
  await page.bringToFront();
  await sleep(300);
  const menu = await page.evaluate(() => Module.element('ResumeButton'));
  check(s.paused && a.context === 'suspended' && menu, 'a hidden tab pauses the race and its sound, with the pause menu',
    `paused ${s.paused}, context ${a.context}, menu ${!!menu}`);
  await page.close();

  // A full race played by the autopilot through the page; its coins must be in IndexedDB.
  // The player's first tap starts the race and the sound here too.
  page = await open(browser, 'about:blank');
  await page.evaluateOnNewDocument(countQueries);
  await page.evaluateOnNewDocument(countVibrations);
  await page.goto(`${base}?autoplay&seed=3`, { waitUntil: 'load' });
  s = await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  const coinsBefore = s.coins;
  await page.touchscreen.tap(worldPoint.x, worldPoint.y);
  await waitFor(page, 'the race to start', (x) => x.onPlay, 60);
  const raceStart = await clocks(page);
  const glStart = await glCounters(page);
  const moments = await watchRaceMoments(page, '');
  const raceEnd = await clocks(page);
  const glEnd = await glCounters(page);
  check(glEnd.queries === glStart.queries, 'no WebGL state is read back during a race',
    `${glEnd.queries - glStart.queries} reads in ${glEnd.frames - glStart.frames} animation frames`);
  a = await sound(page);
  check(a.effects >= 3 && a.music, 'a race plays its sounds over the music', `${a.effects} effects`);
  check(a.vibrations >= 1, 'a race vibrates', `${a.vibrations} pulses`);
  checkRaceMoments(moments);
  s = await walkEndOfRace(page, (x) => x.races >= 1 && x.coins > coinsBefore && !x.behind);
  figures.raceSeconds = Math.round(raceEnd.real - raceStart.real);
  figures.frameMsMean = s.frameMsMean;
  figures.frameMsMax = s.frameMsMax;
  figures.animationFrameMs = s.tickMs;
  figures.gameTimePerRealTime = +((raceEnd.s.time - raceStart.s.time) / (raceEnd.real - raceStart.real)).toFixed(3);
  // Slow animation frames are made up by the next ones (the old loop dropped them: 0.84); only
  // gaps of a stall's length (a machine this loaded) are given up. Read on the animation frames'
  // own clock, not the page's word: a sample a loaded machine takes late, inside a gap not yet
  // over, is not game time lost, and what the loop still owes its next frames is due to it.
  const stalled = raceEnd.frames.stalled - raceStart.frames.stalled;
  const framed = raceEnd.frames.last - raceStart.frames.last - stalled;
  const kept = (raceEnd.s.time + raceEnd.s.owed - raceStart.s.time - raceStart.s.owed) / framed;
  check(kept > 0.97, 'game time keeps real time over a race, stalls aside',
    `${figures.gameTimePerRealTime} of real time, ${kept.toFixed(3)} of ${framed.toFixed(1)} s of frames ` +
    `with ${stalled.toFixed(1)} s of stalls aside (the game gave up ${(raceEnd.s.stalled - raceStart.s.stalled).toFixed(1)} s)`);
  await page.waitForFunction(() => Module.stiltsSyncs.done + Module.stiltsSyncs.failed >= Module.stiltsSyncs.started, { timeout: 10000 });
  await pixels(page, 'phone-end-of-race');
  const won = s.coins;
  figures.syncMs = await page.evaluate(() => Module.stiltsSyncs.lastMs);
  await page.goto(base, { waitUntil: 'load' });
  s = await waitFor(page, 'the reloaded game', (x) => x.scene === 'SampleScene', 30);
  check(s.coins === won && won > coinsBefore, 'coins won survive a page reload', `${coinsBefore} → ${won}, after reload ${s.coins}`);
  // IndexedDB refusing the first read: the game reads again and starts with its coins.
  const refuse = await page.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    let refused = false;
    IDBFactory.prototype.open = function (...a) {
      if (!refused) {
        refused = true;
        throw new DOMException('refused once by the test', 'UnknownError');
      }
      return open.apply(this, a);
    };
  });
  await page.goto(base, { waitUntil: 'load' });
  s = await waitFor(page, 'the game after a refused read', (x) => x.scene === 'SampleScene', 30);
  check(s.coins === won, 'a failed read of saved progress is tried again', `${s.coins} coins`);
  await page.removeScriptToEvaluateOnNewDocument(refuse.identifier);

  // Installable: the browser reads the manifest without complaint, with both icons.
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  const m = JSON.parse(manifest.data || '{}');
  const icons = await page.evaluate(async (list) => Promise.all((list || []).map(async (i) => {
    const img = new Image();
    img.src = i.src;
    await img.decode();
    return `${img.naturalWidth}x${img.naturalHeight}` === i.sizes;
  })), m.icons);
  check(manifest.errors.length === 0 && m.name && ['fullscreen', 'standalone'].includes(m.display) &&
    m.orientation === 'portrait' && m.theme_color && icons.length === 2 && icons.every(Boolean),
  'the web app manifest is valid, with 192 and 512 px icons', manifest.errors.map((e) => e.message).join('; '));
  // Offline: the worker has cached the build; with the server gone the game starts again,
  // with its saved coins.
  const cached = await page.evaluate(async () => {
    const r = await navigator.serviceWorker.ready;
    return !!r.active && (await caches.keys()).some((k) => k.startsWith('stilts-'));
  });
  check(cached, 'the service worker is registered and holds the build');
  server.offline();
  // The browser offline too (navigator.onLine false), as a phone without a connection is.
  const offline = (on) => cdp.send('Network.emulateNetworkConditions',
    { offline: on, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await cdp.send('Network.enable');
  await offline(true);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.stiltsFirstFrameMs, { timeout: 30000 });
  figures.firstFrameOfflineMs = Math.round(await page.evaluate(() => window.stiltsFirstFrameMs));
  s = await waitFor(page, 'the game offline', (x) => x.scene === 'SampleScene', 30);
  check(s.coins === won, 'the game starts again offline with its saved coins', `${s.coins} coins`);
  await checkNoVideoOffersOffline(page);
  await offline(false);
  server.offline(false);
  await page.close();

  // Every screen after the line, pressed by hand: a race the autopilot wins and one it loses
  // on these seeds (the page test's own order of races sets the level they are run on).
  const ends = [await walkMenusByHand(4), await walkMenusByHand(9)];
  console.log(`     races walked by hand: ${ends.join(', ')}`);
  check(await openScreen('chests', ['Chest8'], 'chest room'), 'the chest room opens with its nine chests');
  check(await openScreen('skin-popup', ['SkinNextButton', 'SkinNoThanks'], 'skin popup'), 'the skin popup opens');

  // Sound, Music and Vibration switched off in the pause menu take effect at once: the rest of
  // the race is silent and still.
  page = await open(browser, 'about:blank');
  await page.evaluateOnNewDocument(countVibrations);
  await page.goto(`${base}?autoplay&seed=4`, { waitUntil: 'load' });
  await waitFor(page, 'the race scene', (x) => x.scene === 'SampleScene', 30);
  await page.touchscreen.tap(worldPoint.x, worldPoint.y);
  await waitFor(page, 'the race to start', (x) => x.onPlay, 60);
  await sleep(500);
  const paused = await tapElement(page, 'PauseButton');
  await measureButtons(page, 'pause');
  const switched = paused && await tapElement(page, 'SettingsButton') && await measureButtons(page, 'settings') !== false &&
    await tapElement(page, 'Toggle0') && await tapElement(page, 'Toggle1') && await tapElement(page, 'Toggle2') &&
    await tapElement(page, 'SettingsBack') && await tapElement(page, 'ResumeButton');
  const off = await sound(page);
  // Watched to its result screen, by which time the end of race has played its result.
  const second = await watchRaceMoments(page, '-2');
  s = await state(page);
  a = await sound(page);
  check(second.bonus !== '' && second.bonus === second.under, "the second race's bonus is the block its racer is on",
    `bonus ${second.bonus}, block ${second.under || 'none'}`);
  // For the screenshots, both result screens: the autopilot races on until it has won one.
  for (let race = 3; shots && !second.won && race <= 4; race++) {
    second.won = (await watchRaceMoments(page, `-${race}`)).won;
  }
  check(switched && !s.paused, 'the pause menu switches the sound, the music and the vibration off');
  check(a.effects === off.effects && !a.music && a.musicStarts === 1, 'no sound plays with Sound and Music off',
    `${a.effects - off.effects} effects after, music ${a.music}`);
  check(a.vibrations === off.vibrations, 'nothing vibrates with Vibration off', `${a.vibrations - off.vibrations} pulses after`);
  await page.close();
} catch (e) {
  check(false, 'the page test ran to the end', e.message);
} finally {
  const screens = Object.keys(walked);
  const wanted = ['start', 'skin panel', 'video overlay', 'race', 'pause', 'settings', 'finish bonus', 'chest room',
    'skin popup'];
  check(wanted.every((n) => screens.includes(n)) && screens.some((n) => n.startsWith('end of race')),
    'the button walk measured every screen it reached', screens.join(', '));
  await browser.close();
  server.close();
}

Object.assign(figures, sizes(dir));
console.log(`figures ${JSON.stringify(figures)}`);
check(figures['stilts.wasm'].gzipped <= 2 * 1024 * 1024, 'the wasm is at most 2 MB gzipped');
process.exit(failures ? 1 : 0);

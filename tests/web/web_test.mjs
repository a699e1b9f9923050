// The web page in headless Chromium, played the way a learner plays it: real key events, a
// tap on an on-screen key, the page served on 127.0.0.1 by a server of its own and once opened
// from disk. At every screen the canvas is read back, scaled back to the page's own pixels and
// compared pixel by pixel with what the headless host shows for the same keys (web_probe).
// Also measures what the README reports, and takes screenshots of both layouts.
//   node web_test.mjs SITE_DIR WEB_PROBE WORK_DIR

import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { decodePng, phone, twoTouches } from './phone_scenarios.mjs';

const [siteArgument, probe, work] = process.argv.slice(2);
const siteDir = siteArgument && path.resolve(siteArgument);
if (!work || !siteDir) {
  console.error('usage: node web_test.mjs SITE_DIR WEB_PROBE WORK_DIR');
  process.exit(2);
}
fs.mkdirSync(work, { recursive: true });

function log(text) {
  console.log('web_test: ' + text);
}

class Failure extends Error {}

// --- The browser --------------------------------------------------------------------------

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

const chromiumPath = findOnPath(['chromium', 'chromium-browser']);
if (!chromiumPath) {
  console.error('web_test: no chromium on PATH (apt package chromium; scripts/setup.sh test)');
  process.exit(1);
}
const chromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const profiles = [];
async function launch(options) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kerbwise-chromium-'));
  profiles.push(profile);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, args: chromiumFlags, ...options,
  });
  context.profile = profile;
  return context;
}

// --- The server ---------------------------------------------------------------------------

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
const served = [];  // [{path, bytes}] of every response
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  let file = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
  // The site as it is, but with its module missing: the page must say so.
  if (file.startsWith('/without-module/')) {
    file = file.slice('/without-module'.length);
    if (file === '/kerbwise.js') file = '/missing.js';
  }
  if (file.endsWith('/')) file += 'index.html';
  const full = path.join(siteDir, file);
  if (!full.startsWith(path.resolve(siteDir)) || !fs.existsSync(full) ||
      !fs.statSync(full).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  const body = fs.readFileSync(full);
  served.push({ path: file, bytes: body.length });
  response.writeHead(200, { 'Content-Type': types[path.extname(full)] || 'application/octet-stream',
    'Cache-Control': 'no-cache' });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;
const fileUrl = 'file://' + path.resolve(siteDir, 'index.html');

// --- Expected pages -----------------------------------------------------------------------

// Hundredths of a second since local midnight, as the page seeds its random order.
function hundredthsNow() {
  const time = new Date();
  return Math.floor(((time.getHours() * 60 + time.getMinutes()) * 60 + time.getSeconds()) * 100 +
    time.getMilliseconds() / 10);
}

const kDay = 24 * 3600 * 100;

function expectations(plan, from, to) {
  // Around midnight the window of start times wraps; the probe takes times past a day modulo.
  if (from < 0) {
    from += kDay;
    to += kDay;
  }
  if (to < from) to += kDay;
  const out = path.join(work, 'probe-' + plan + '.json');
  execFileSync(probe, [plan, String(from), String(to), out], { stdio: 'inherit' });
  const result = JSON.parse(fs.readFileSync(out, 'utf8'));
  for (const page of result.pages) page.bytes = Buffer.from(page.pixels, 'base64');
  return result;
}

// --- Reading the canvas back --------------------------------------------------------------

// The page the canvas shows: each page pixel read at the centre of its rectangle on the
// canvas; a colour outside the palette reads as 255.
async function readCanvas(page, width, height, palette) {
  const result = await page.evaluate(([width, height, palette]) => {
    const canvas = document.getElementById('screen');
    if (!canvas) return { pixels: '', time: performance.now(), canvas: [0, 0] };
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Map(palette.map((rgb, i) => [(rgb[0] << 16) | (rgb[1] << 8) | rgb[2], i]));
    let text = '';
    for (let y = 0; y < height; y++) {
      const sy = Math.floor((2 * y + 1) * canvas.height / (2 * height));
      for (let x = 0; x < width; x++) {
        const sx = Math.floor((2 * x + 1) * canvas.width / (2 * width));
        const at = (sy * canvas.width + sx) * 4;
        const colour = colours.get((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
        text += String.fromCharCode(colour === undefined ? 255 : colour);
      }
    }
    return { pixels: btoa(text), time: performance.now(), canvas: [canvas.width, canvas.height] };
  }, [width, height, palette]);
  return { pixels: Buffer.from(result.pixels, 'base64'), time: result.time, canvas: result.canvas };
}

// A PNG of a page of colour numbers, for a person to look at after a failure.
function writePng(file, width, height, pixels, palette) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const colour = pixels[y * width + x];
      const rgb = colour < 16 ? palette[colour] : ((x + y) % 2 ? [255, 0, 255] : [0, 0, 0]);
      raw.set(rgb, y * (1 + width * 3) + 1 + x * 3);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// Waits until the canvas shows one of `pageIds`; returns the one it shows and the page's clock
// at that moment. On a timeout, saves the last reading and the first expected page.
async function waitForPage(page, expected, pageIds, what, seconds = 8) {
  const first = expected.pages[pageIds[0]];
  const giveUp = Date.now() + seconds * 1000;
  let last = null;
  for (;;) {
    try {
      last = await readCanvas(page, first.width, first.height, expected.palette);
    } catch (error) {
      // The page is being loaded again (Start again, a reload): read the new one.
      if (!/context was destroyed|navigation/i.test(error.message) || Date.now() > giveUp) throw error;
      await page.waitForTimeout(15);
      continue;
    }
    for (const id of pageIds) {
      if (expected.pages[id].bytes.equals(last.pixels)) return { id, time: last.time };
    }
    if (Date.now() > giveUp) break;
    await page.waitForTimeout(15);
  }
  const stem = path.join(work, what.replace(/[^A-Za-z0-9]+/g, '-'));
  writePng(stem + '-expected.png', first.width, first.height, first.bytes, expected.palette);
  writePng(stem + '-actual.png', first.width, first.height, last.pixels, expected.palette);
  await page.screenshot({ path: stem + '-screenshot.png' });
  let differing = 0;
  for (let i = 0; i < first.bytes.length; i++) differing += first.bytes[i] !== last.pixels[i];
  throw new Failure(`${what}: the canvas did not show "${first.label}" within ${seconds} s ` +
    `(${differing} of ${first.bytes.length} pixels differ; pictures in ${stem}-*.png)`);
}

async function perform(page, action) {
  if (action.how === 'press') {
    await page.keyboard.press(action.what);
  } else if (action.how === 'type') {
    await page.keyboard.type(action.what);
  } else if (action.how === 'tap') {
    await page.locator(`#keys .letters button[data-key="${action.what}"]`).tap();
  } else {
    throw new Failure('unknown action ' + action.how);
  }
}

// Plays the steps of the candidates that match what the canvas shows; `during(step, page)` may
// do more at a step before its actions.
async function play(page, expected, run, during = async () => {}, options = {}) {
  let candidates = expected.candidates;
  const count = Math.min(candidates[0].steps.length, options.steps || Infinity);
  const act = options.perform || perform;
  const signs = [];
  const times = [];
  for (let i = 0; i < count; i++) {
    const ids = [...new Set(candidates.map((c) => c.steps[i].page))];
    const seen = await waitForPage(page, expected, ids, `${run} step ${i + 1}`);
    times.push(seen.time);
    candidates = candidates.filter((c) => c.steps[i].page === seen.id);
    const step = candidates[0].steps[i];
    if (step.label.startsWith('sign ')) signs.push(Number(step.label.slice(5)));
    await during(step, page, i);
    for (const action of step.actions) await act(page, action);
  }
  log(`${run}: ${count} screens matched the headless host's pages; signs shown: ${signs.join(' ')}`);
  return { times, candidates };
}

// --- The runs -----------------------------------------------------------------------------

const figures = {};
const failures = [];
const pageErrors = [];

function watchPage(page, run) {
  page.on('pageerror', (error) => pageErrors.push(`${run}: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(`${run}: console: ${message.text().slice(0, 200)}`);
  });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith('file://') && !url.startsWith('data:')) {
      pageErrors.push(`${run}: fetched from elsewhere: ${url}`);
    }
  });
}

async function visibleText(page, selector) {
  return page.locator(selector).evaluate((element) => (element.hidden ? null : element.textContent));
}

// A whole test served over HTTP, with a touch screen: the title with its banner, the name, 23
// questions with two misses and one answer by tap, the result, Y, a review stopped by Esc, and
// F2; then the page's offer to start again.
async function servedTest() {
  const context = await launch({ viewport: { width: 1024, height: 768 }, hasTouch: true });
  const page = context.pages()[0] || await context.newPage();
  watchPage(page, 'served test');
  const from = hundredthsNow() - 10;
  const titleOnly = expectations('review', hundredthsNow(), hundredthsNow());
  await page.goto(origin + '/', { waitUntil: 'domcontentloaded' });
  const banner = await waitForPage(page, titleOnly, [titleOnly.candidates[0].steps[0].page],
    'served test banner');
  const to = hundredthsNow() + 10;
  const expected = expectations('test', from, to);
  if (await page.locator('#keys').isHidden()) throw new Failure('on a touch screen the on-screen keys are hidden');
  await play(page, expected, 'served test', async (step, _page, index) => {
    // The screen follows a resize at once, with nothing else going on.
    if (index === 1) {
      await page.setViewportSize({ width: 900, height: 800 });
      await waitForPage(page, expected, [step.page], 'served test after a resize');
      await page.setViewportSize({ width: 1024, height: 768 });
      await waitForPage(page, expected, [step.page], 'served test after a second resize');
    }
  });
  const ended = await visibleText(page, '#ended');
  if (!ended || !ended.includes('Start again')) throw new Failure('after F2 the page offers no new start');
  await page.locator('#start-again').tap();
  await waitForPage(page, titleOnly, [titleOnly.candidates[0].steps[1].page], 'served test started again');
  figures.bannerMsServedTouch = Math.round(banner.time);
  await context.close();
}

// The page from disk, with a keyboard: the banner, a review stopped with Esc, F2. During the
// banner's one-second pause the tab is frozen for three seconds, as a browser freezes a tab in
// the background: the title is on screen soon after it is woken again.
async function fromDisk() {
  const context = await launch({ viewport: { width: 1280, height: 800 } });
  const page = context.pages()[0] || await context.newPage();
  watchPage(page, 'from disk');
  const from = hundredthsNow() - 10;
  await page.goto(fileUrl, { waitUntil: 'domcontentloaded' });
  const expected = expectations('review', from, hundredthsNow() + 10);
  const cdp = await context.newCDPSession(page);
  let frozen = false;
  await play(page, expected, 'from disk', async () => {
    if (frozen) return;
    frozen = true;
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await page.waitForTimeout(3000);
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  });
  log('from disk: frozen for 3 s in the banner\'s pause, the page went on at the title screen');
  // Two pictures drawn step by step, each step a poll for keys: none of them sleeps.
  const waits = await page.evaluate(() => Module.page.waits);
  log(`from disk: the trainer slept ${waits} times in all`);
  if (waits > 40) throw new Failure(`the trainer slept ${waits} times: polls are yielding`);
  if (await page.locator('#keys').isVisible()) throw new Failure('with a mouse the on-screen keys are shown');
  const ended = await visibleText(page, '#ended');
  if (!ended) throw new Failure('from disk: after F2 the page offers no new start');
  await context.close();
}

// The figures for the README, the keyboard layout's screenshot, the crisp whole-multiple
// size, and the served copy working offline after the first visit.
async function measured() {
  const context = await launch({ viewport: { width: 1280, height: 800 } });
  const page = context.pages()[0] || await context.newPage();
  watchPage(page, 'measured');
  const firstRequest = served.length;
  const from = hundredthsNow() - 10;
  await page.goto(origin + '/', { waitUntil: 'domcontentloaded' });
  const expected = expectations('review', from, hundredthsNow() + 10);
  const steps = expected.candidates[0].steps;
  const banner = await waitForPage(page, expected, [steps[0].page], 'measured banner');
  await waitForPage(page, expected, [steps[1].page], 'measured title');
  await page.evaluate(() => navigator.serviceWorker.ready);
  figures.bannerMs = Math.round(banner.time);

  const downloads = new Map();
  for (const { path: file, bytes } of served.slice(firstRequest)) {
    if (file !== '/sw.js' || !downloads.has(file)) downloads.set(file, bytes);
  }
  let bytes = 0;
  let gzipped = 0;
  for (const file of downloads.keys()) {
    const body = fs.readFileSync(path.join(siteDir, file.endsWith('/') ? file + 'index.html' : file));
    bytes += body.length;
    gzipped += zlib.gzipSync(body, { level: 9 }).length;
  }
  figures.files = [...downloads.keys()];
  figures.bytes = bytes;
  figures.gzippedBytes = gzipped;
  await page.screenshot({ path: path.join(work, 'keyboard-layout.png') });

  // Ten seconds at the menu: what the page's main thread and every process of the browser use.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async (name) =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const browserCpu = () => {
    let ticks = 0;
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
      try {
        if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(context.profile)) continue;
        const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
        ticks += Number(fields[11]) + Number(fields[12]);
      } catch {}
    }
    return ticks / 100;
  };
  const task0 = await metric('TaskDuration');
  const script0 = await metric('ScriptDuration');
  const cpu0 = browserCpu();
  await page.waitForTimeout(10000);
  figures.menuTaskMs = Math.round((await metric('TaskDuration') - task0) * 1000);
  figures.menuScriptMs = Math.round((await metric('ScriptDuration') - script0) * 1000 * 10) / 10;
  figures.menuBrowserCpuMs = Math.round((browserCpu() - cpu0) * 1000);
  await waitForPage(page, expected, [steps[1].page], 'measured title after 10 s');

  // The browser keeps the keys the trainer has no use for, and only those. At the menu every
  // one of these is ignored by the trainer.
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => window.keysSeen.push([event.key, event.defaultPrevented]));
  });
  const keyChecks = { Tab: true, Backspace: true, ' ': true, ArrowDown: true, Home: true,
    F1: false, F12: false, PageDown: false };
  for (const key of Object.keys(keyChecks)) await page.keyboard.press(key === ' ' ? 'Space' : key);
  for (const [key, prevented] of await page.evaluate(() => window.keysSeen)) {
    if (keyChecks[key] !== prevented) {
      throw new Failure(`the key "${key}" was ${prevented ? 'taken from' : 'left to'} the browser`);
    }
  }
  await waitForPage(page, expected, [steps[1].page], 'measured title after keys it ignores');

  // Alt+Enter switches to full screen and back; in full screen the screen fills it.
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  await waitForPage(page, expected, [steps[1].page], 'measured title in full screen');
  figures.keyboardLock = await page.evaluate(() => Boolean(navigator.keyboard && navigator.keyboard.lock));
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await waitForPage(page, expected, [steps[1].page], 'measured title after full screen');

  // Where 1600x1200 device pixels fit, the canvas is the page itself and the browser shows
  // every page pixel as a 5x6 block: the screenshot holds exactly those blocks.
  await page.setViewportSize({ width: 1700, height: 1300 });
  await waitForPage(page, expected, [steps[1].page], 'measured title at 1700x1300');
  const exact = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return { size: [canvas.width, canvas.height], box: [box.left, box.top, box.width, box.height] };
  });
  if (exact.size.join('x') !== '320x200' || exact.box[2] !== 1600 || exact.box[3] !== 1200) {
    throw new Failure(`at 1700x1300 the canvas is ${exact.size.join('x')} shown at ` +
      `${exact.box[2]}x${exact.box[3]}, not 320x200 at 1600x1200`);
  }
  const shot = path.join(work, 'exact-1600x1200.png');
  await page.screenshot({ path: shot });
  const { width: shotWidth, rgba } = decodePng(shot);
  const title = expected.pages[steps[1].page];
  let wrong = 0;
  for (let y = 0; y < 1200; y++) {
    for (let x = 0; x < 1600; x++) {
      const at = ((exact.box[1] + y) * shotWidth + exact.box[0] + x) * 4;
      const rgb = expected.palette[title.bytes[Math.floor(y / 6) * 320 + Math.floor(x / 5)]];
      wrong += rgba[at] !== rgb[0] || rgba[at + 1] !== rgb[1] || rgba[at + 2] !== rgb[2];
    }
  }
  if (wrong > 0) throw new Failure(`at 1600x1200, ${wrong} device pixels are not their page pixel's colour`);
  log('measured: at 1700x1300 every page pixel is an exact 5x6 block on screen');

  // Offline, a reload is served by the worker from its cache.
  await page.setViewportSize({ width: 1280, height: 800 });
  await context.setOffline(true);
  const from2 = hundredthsNow() - 10;
  await page.reload();
  const again = expectations('review', from2, hundredthsNow() + 10);
  await waitForPage(page, again, [again.candidates[0].steps[1].page], 'offline reload');
  log('measured: offline, a reload still showed the title screen');
  await context.close();
}

// A browser without WebAssembly, one with scripts off, and a module that cannot be loaded: the
// page says what is wrong in a sentence of its own.
async function badConditions() {
  const context = await launch({ viewport: { width: 800, height: 600 } });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(origin + '/without-module/', { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 5000 });
  const missing = await visibleText(page, '#notice');
  if (!missing.includes('could not be loaded')) throw new Failure(`without its module the page says "${missing}"`);
  await context.close();

  const old = await launch({ viewport: { width: 800, height: 600 } });
  const oldPage = old.pages()[0] || await old.newPage();
  await oldPage.addInitScript(() => { delete window.WebAssembly; });
  await oldPage.goto(origin + '/', { waitUntil: 'load' });
  const needs = await visibleText(oldPage, '#notice');
  if (!needs || !needs.includes('needs a web browser with JavaScript and WebAssembly')) {
    throw new Failure(`without WebAssembly the page says "${needs}"`);
  }
  await old.close();

  const off = await launch({ viewport: { width: 800, height: 600 }, javaScriptEnabled: false });
  const offPage = off.pages()[0] || await off.newPage();
  await offPage.goto(origin + '/', { waitUntil: 'load' });
  const text = await offPage.locator('body').innerText();
  if (!text.includes('needs a web browser with JavaScript and WebAssembly')) {
    throw new Failure('with scripts off the page says nothing');
  }
  await off.close();
  log('bad conditions: no module, no WebAssembly and no scripts each get their sentence');
}

// What the scenarios in other files use.
const helpers = { launch, expectations, play, perform, watchPage, hundredthsNow, log, Failure,
  get origin() { return origin; }, work };
const runs = { servedTest, fromDisk, measured, phone: () => phone(helpers),
  twoTouches: () => twoTouches(helpers), badConditions };
const only = process.env.KERBWISE_WEB_RUNS ? process.env.KERBWISE_WEB_RUNS.split(',') : Object.keys(runs);
try {
  for (const name of only) {
    try {
      await runs[name]();
    } catch (error) {
      failures.push(`${name}: ${error instanceof Failure ? error.message : error.stack}`);
    }
  }
} finally {
  server.close();
  for (const profile of profiles) fs.rmSync(profile, { recursive: true, force: true });
}

fs.writeFileSync(path.join(work, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
log('figures: ' + JSON.stringify(figures));
for (const error of pageErrors) failures.push(error);
if (failures.length > 0) {
  for (const failure of failures) console.error('web_test: FAILED ' + failure);
  process.exit(1);
}
log('all browser checks passed; screenshots and figures in ' + work);

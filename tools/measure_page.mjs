// Times the web page from inside it, in headless Chromium (playwright-core, as the browser test
// drives it), each run in a fresh profile as on a first visit. The page's own clock
// (performance.now(), from the start of navigation) gives:
//   picture    navigation to the paint that first shows a picture: the trainer's first frame,
//              which index.html carries inline (Element Timing), or else the first image put on
//              the canvas (the first paint after it); and to that first put, by the trainer
//              itself (or the floor page's script);
//   keys       each key's main-thread cost: from the start of its keydown dispatch to the next
//              task, which runs once the page and the trainer are done with the key (the
//              trainer answers a key within that task).
// The keys are T at the menu (the instructions and the name prompt) and then five letters of
// a name, each redrawing the line; the first key is set against the median of the letters.
// Chromium's own count of the main thread's task time (DevTools' Performance.getMetrics,
// TaskDuration) gives:
//   review     the main thread's time over a whole review (R at the menu, REVIEW_MS), and over
//              as long a span idle at the menu just before it.
// The floor page (tools/floor_page/: a page that loads one script, which puts one picture on a
// canvas, and after a key a new one every second, as many as a review presents) is timed the
// same way, from a server of its own: to its picture, unthrottled and on a slow phone (the CPU
// 4 times slower and DevTools' "Slow 3G" network: 2000 ms round trip, 400 kbit/s each way), and
// its main thread idle and over its review. Two more floors of a review show what its text costs
// any page: one writes only the text a review must write for a screen reader and the progress
// line, with no pictures (`?text`), the other both pictures and text (`?both`). Each run times
// the page and the floors in turn, so all see the same load.
//   usable     on the slow phone, navigation to the menu's wait (the trainer's hint of kind
//              "menu": from then on a key acts), and the bytes that reached the page before it,
//              as the server sent them (uncompressed, as python's http.server does); against the
//              floor page asked to fetch as many bytes in one request and then draw (`?fetch=N`),
//              and as many as FLOOR_BYTES.
//   node measure_page.mjs SITE_DIR RUNS          REVIEW_MS=46500, FLOOR_BYTES=249436 by default
// Prints per run:
//   "page PICTURE_MS PUT_MS FIRST_KEY_MS LATER_KEY_MS REVIEW_MAIN_MS IDLE_MAIN_MS"
//   "floor PICTURE_MS PUT_MS REVIEW_MAIN_MS IDLE_MAIN_MS",
//   "floor-text ..." and "floor-both ..." the same for the floors with text,
//   "slow-page PICTURE_MS PUT_MS", "slow-floor PICTURE_MS PUT_MS",
//   "slow-usable PAGE_MS FLOOR_MS BYTES FIXED_FLOOR_MS FLOOR_BYTES" (the floor fetching the
//   page's BYTES, and FLOOR_BYTES), and, in the first run, "bytes FILE BYTES" for each file that
//   reached the page before its menu.

import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { contentType, siteFile } from '../tests/web/site_files.mjs';

const [siteArgument, runsArgument] = process.argv.slice(2);
if (!siteArgument) {
  console.error('usage: node measure_page.mjs SITE_DIR [RUNS]');
  process.exit(2);
}
const siteDir = path.resolve(siteArgument);
const runs = Number(runsArgument || 5);
const reviewMs = Number(process.env.REVIEW_MS || 46500);
// The usable floor also fetches as many bytes as the page's own files weighed before they were
// minified and the module lost its printf and its sleeping.
const floorBytes = Number(process.env.FLOOR_BYTES || 249436);
const floorDir = path.join(path.dirname(new URL(import.meta.url).pathname), 'floor_page');

const chromiumPath = ['chromium', 'chromium-browser']
  .flatMap((name) => (process.env.PATH || '').split(path.delimiter).map((dir) => path.join(dir, name)))
  .find((candidate) => fs.existsSync(candidate));
if (!chromiumPath) {
  console.error('measure_page: no chromium on PATH (apt package chromium)');
  process.exit(1);
}

function serve(root) {
  return http.createServer((request, response) => {
    const url = new URL(request.url, 'http://x');
    // The usable floor's one request: as many bytes as it asks for.
    if (url.pathname === '/payload') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      response.end(Buffer.alloc(Number(url.searchParams.get('bytes')) || 0, 0x55));
      return;
    }
    const full = siteFile(root, url.pathname);
    if (!full) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentType(full) });
    response.end(fs.readFileSync(full));
  });
}
async function listen(server) {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return 'http://127.0.0.1:' + server.address().port + '/';
}
const server = serve(siteDir);
const floorServer = serve(floorDir);
const origin = await listen(server);
const floorOrigin = await listen(floorServer);

// Runs in the page before its own scripts, so its keydown listener is the first of all.
function instrument() {
  const measured = { put: null, putFrame: null, painted: null, contentful: null, keys: [], usable: null };
  window.__measured = measured;
  // The menu's wait: from its hint on a key acts (the floor page sets `usable` itself).
  const menu = setInterval(() => {
    const page = window.Module && window.Module.page;
    if (measured.usable === null && page && page.lastHint && page.lastHint.kind === 'menu') {
      measured.usable = performance.now();
    }
    if (measured.usable !== null) clearInterval(menu);
  }, 10);
  // An image painted inline is on screen at its render time.
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.identifier === 'first-picture') measured.painted = entry.renderTime;
    }
  }).observe({ type: 'element', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint') measured.contentful = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    if (measured.put === null) {
      measured.put = performance.now();
      requestAnimationFrame(() => { measured.putFrame = performance.now(); });
    }
    return result;
  };
  window.addEventListener('keydown', () => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => measured.keys.push(performance.now() - start);
    channel.port2.postMessage(0);
  }, { capture: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// DevTools' "Slow 3G" and a CPU 4 times slower: a slow phone on a poor connection.
const slowPhone = {
  network: { offline: false, latency: 2000, downloadThroughput: 400 * 1000 / 8,
    uploadThroughput: 400 * 1000 / 8 },
  cpuRate: 4,
};

// Opens `url` in a fresh profile, emulating `slow` if given, and waits for the first picture;
// then runs `then(page, cdp, received)` and returns [picture, put, ...what `then` returns].
// `received` lists the responses the page has had in full so far: [{ url, bytes }].
async function visit(url, slow, then) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kerbwise-measure-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, viewport: { width: 1024, height: 768 },
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(page);
    const urls = new Map();
    const received = [];
    cdp.on('Network.responseReceived', (event) => urls.set(event.requestId, event.response.url));
    cdp.on('Network.loadingFinished', (event) => {
      received.push({ url: urls.get(event.requestId) || '?', bytes: event.encodedDataLength });
    });
    await cdp.send('Network.enable');
    if (slow) {
      await cdp.send('Network.emulateNetworkConditions', slow.network);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: slow.cpuRate });
    }
    await page.addInitScript(instrument);
    await page.goto(url, { timeout: 180000 });
    // A picture is on screen at the paint that shows it, as the browser reports it: the
    // inline picture's own paint, or a paint once a picture has been put on the canvas (with
    // nothing else on the floor page, its first contentful paint). Both come a little after
    // the paint, and the trainer always puts its first frame.
    await page.waitForFunction(() => window.__measured.putFrame !== null, null, { timeout: 180000, polling: 50 });
    await pause(500);
    const { put, putFrame, painted, contentful } = await page.evaluate(() => window.__measured);
    let picture = putFrame;
    if (painted !== null && painted < put) picture = painted;
    else if (contentful !== null && contentful >= put) picture = contentful;
    const more = then ? await then(page, cdp, received) : [];
    return [picture, put, ...more];
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The main thread's task time so far, in milliseconds.
async function mainThreadMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return 1000 * metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// Idle for a review's length, then a whole review (`key`): [review, idle] main-thread ms.
async function idleAndReview(page, cdp, key) {
  await cdp.send('Performance.enable');
  await pause(1500);  // the banner's second, then the menu
  const idleStart = await mainThreadMs(cdp);
  await pause(reviewMs);
  const reviewStart = await mainThreadMs(cdp);
  await page.keyboard.press(key);
  await pause(reviewMs);
  const reviewEnd = await mainThreadMs(cdp);
  return [reviewEnd - reviewStart, reviewStart - idleStart];
}

// At the menu: idle for a review's length, then a whole review, then the keys.
async function reviewAndKeys(page, cdp) {
  const [review, idle] = await idleAndReview(page, cdp, 'r');
  await pause(1500);  // back at the banner, then the menu
  const keys = ['t', 'a', 'b', 'c', 'd', 'e'];
  for (const [index, key] of keys.entries()) {
    await page.keyboard.press(key);
    await page.waitForFunction((count) => window.__measured.keys.length >= count, index + 1,
      { timeout: 10000 });
    await pause(300);
  }
  const [first, ...later] = await page.evaluate(() => window.__measured.keys);
  return [first, median(later), review, idle];
}

// On to the menu's wait: [usable ms, the responses had in full by then].
async function usable(page, cdp, received) {
  await page.waitForFunction(() => window.__measured.usable !== null, null, { timeout: 180000, polling: 50 });
  const before = [...received];
  return [await page.evaluate(() => window.__measured.usable), before];
}

const print = (name, values) => console.log([name, ...values.map((value) => value.toFixed(2))]
  .join(' '));

const floors = [['floor', ''], ['floor-text', '?text'], ['floor-both', '?both']];
const floorReview = (page, cdp) => idleAndReview(page, cdp, 'r');

try {
  for (let run = 0; run < runs; ++run) {
    print('page', await visit(origin, null, reviewAndKeys));
    for (const [name, query] of floors) {
      print(name, await visit(floorOrigin + query, null, floorReview));
    }
    print('slow-page', await visit(origin, slowPhone, null));
    print('slow-floor', await visit(floorOrigin, slowPhone, null));
    const [, , pageUsable, received] = await visit(origin, slowPhone, usable);
    const files = received.filter((file) => !file.url.startsWith('data:'));
    const bytes = files.reduce((sum, file) => sum + file.bytes, 0);
    if (run === 0) {
      for (const file of files) console.log(`bytes ${new URL(file.url).pathname.slice(1) || 'index.html'} ${file.bytes}`);
    }
    const [, , floorUsable] = await visit(`${floorOrigin}?fetch=${bytes}`, slowPhone, usable);
    const [, , fixedUsable] = await visit(`${floorOrigin}?fetch=${floorBytes}`, slowPhone, usable);
    print('slow-usable', [pageUsable, floorUsable, bytes, fixedUsable, floorBytes]);
  }
} finally {
  server.close();
  floorServer.close();
}

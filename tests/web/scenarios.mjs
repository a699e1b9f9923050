// The browser test's scenarios: each one is a CTest test of its own for every engine it lists
// and every origin it lists (web_ENGINE_NAME_ORIGIN; "served" is the site on 127.0.0.1 from the
// test's own server, "file" the same site opened from disk).
//
// To add a scenario, append {name, engines, origins, run} to `scenarios` below: `run(t)` gets
// the run's tools (see web_test.mjs): t.open(options) starts the engine (engines.mjs lists the
// options) and returns the Browser, t.url is the page's address for the origin, t.expect(plan,
// from, to) the headless host's pages for a web_probe plan, t.work a folder of its own.
// Check the page only through the helpers here, which wait for their condition with a
// deadline and fail with what they saw last: never after a fixed sleep, never at once after an
// action the page handles later. Re-run cmake (make test does) to get the new CTest tests.

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { PNG } from 'pngjs';
import { engineNames } from './engines.mjs';

export class Failure extends Error {}

const all = engineNames;
const both = ['served', 'file'];

// --- Reading the screen ---------------------------------------------------------------------

// The page a capture of the screen shows, as colour numbers: each page pixel is read at the
// centre of its block of the capture; a colour outside the palette reads as 255. It runs in
// the page on the canvas's own pixels, and in the test on a screenshot.
export function pageFromPixels(rgba, captureWidth, captureHeight, width, height, palette) {
  const colours = new Map(palette.map((rgb, i) => [(rgb[0] << 16) | (rgb[1] << 8) | rgb[2], i]));
  const page = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor((2 * y + 1) * captureHeight / (2 * height));
    for (let x = 0; x < width; x++) {
      const sx = Math.floor((2 * x + 1) * captureWidth / (2 * width));
      const at = (sy * captureWidth + sx) * 4;
      const colour = colours.get((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]);
      page[y * width + x] = colour === undefined ? 255 : colour;
    }
  }
  return page;
}

// What the canvas shows, read in the page: the page's pixels, the page's clock and the canvas's
// size in device pixels.
const readCanvasInPage = `(width, height, palette) => {
  const pageFromPixels = ${pageFromPixels};
  const canvas = document.getElementById('screen');
  if (!canvas) return { pixels: '', time: performance.now(), canvas: [0, 0] };
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const page = pageFromPixels(data, canvas.width, canvas.height, width, height, palette);
  let text = '';
  for (const colour of page) text += String.fromCharCode(colour);
  return { pixels: btoa(text), time: performance.now(), canvas: [canvas.width, canvas.height] };
}`;

async function readCanvas(browser, width, height, palette) {
  const result = await browser.evaluate(readCanvasInPage, width, height, palette);
  return { pixels: Buffer.from(result.pixels, 'base64'), time: result.time, canvas: result.canvas };
}

// A PNG of a page of colour numbers, for a person to look at after a failure.
function writePage(file, width, height, pixels, palette) {
  const png = new PNG({ width, height });
  for (let i = 0; i < width * height; i++) {
    const colour = pixels[i];
    const x = i % width;
    const y = Math.floor(i / width);
    const rgb = colour < 16 ? palette[colour] : ((x + y) % 2 ? [255, 0, 255] : [0, 0, 0]);
    png.data.set([...rgb, 255], i * 4);
  }
  fs.writeFileSync(file, PNG.sync.write(png));
}

// --- Waiting --------------------------------------------------------------------------------

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

const kPoll = 15;

// Runs `fn(...args)` in the page until `ok(value)` holds; returns the value. On the deadline
// fails with the last value seen (or the last error, while the page was being replaced).
export async function waitUntil(browser, what, fn, args, ok, seconds = 10) {
  const giveUp = Date.now() + seconds * 1000;
  let last;
  for (;;) {
    try {
      last = await browser.evaluate(fn, ...args);
      if (ok(last)) return last;
    } catch (error) {
      last = `(the page could not be read: ${error.message.split('\n')[0]})`;
    }
    if (Date.now() > giveUp) break;
    await delay(kPoll);
  }
  throw new Failure(`${what}: not so within ${seconds} s; last seen ${JSON.stringify(last)}`);
}

// Waits until the canvas shows one of `pageIds`; returns the one it shows and the page's clock
// at that moment. On the deadline saves the last reading and the first expected page.
export async function waitForPage(t, browser, expected, pageIds, what, seconds = 10) {
  const first = expected.pages[pageIds[0]];
  const giveUp = Date.now() + seconds * 1000;
  let last = null;
  let lastError = '';
  for (;;) {
    try {
      last = await readCanvas(browser, first.width, first.height, expected.palette);
      for (const id of pageIds) {
        if (expected.pages[id].bytes.equals(last.pixels)) return { id, time: last.time, canvas: last.canvas };
      }
    } catch (error) {
      // The page is being loaded again (Start again, a reload): read the new one.
      lastError = error.message.split('\n')[0];
    }
    if (Date.now() > giveUp) break;
    await delay(kPoll);
  }
  const stem = path.join(t.work, what.replace(/[^A-Za-z0-9]+/g, '-'));
  writePage(stem + '-expected.png', first.width, first.height, first.bytes, expected.palette);
  let differing = 'no reading';
  if (last && last.pixels.length === first.bytes.length) {
    writePage(stem + '-actual.png', first.width, first.height, last.pixels, expected.palette);
    let count = 0;
    for (let i = 0; i < first.bytes.length; i++) count += first.bytes[i] !== last.pixels[i];
    differing = `${count} of ${first.bytes.length} pixels differ, the canvas ${last.canvas}`;
  }
  await browser.screenshot(stem + '-screenshot.png').catch(() => {});
  throw new Failure(`${what}: the canvas did not show "${first.label}" within ${seconds} s ` +
    `(${differing}${lastError ? '; last error: ' + lastError : ''}; pictures in ${stem}-*.png)`);
}

// Hundredths of a second since local midnight, as the page seeds its random order.
export function hundredthsNow() {
  const time = new Date();
  return Math.floor(((time.getHours() * 60 + time.getMinutes()) * 60 + time.getSeconds()) * 100 +
    time.getMilliseconds() / 10);
}

// The keys of a step, as a learner gives them: `tap` is the on-screen letter.
async function perform(browser, action) {
  if (action.how === 'press') await browser.press(action.what);
  else if (action.how === 'type') await browser.type(action.what);
  else if (action.how === 'tap') {
    // Where the pointer is no finger the learner shows the on-screen keys first.
    if (await browser.evaluate(() => document.getElementById('keys').hidden)) {
      await browser.tap('#toggle-keys');
      await waitUntil(browser, 'On-screen keys shows them', () => !document.getElementById('keys').hidden, [], Boolean);
    }
    await browser.tap(`#keys .letters button[data-key="${action.what}"]`);
  } else throw new Failure('unknown action ' + action.how);
}

// Plays the steps of the candidates that match what the canvas shows; `during(step, index)` may
// do more at a step before its actions. A step the learner does nothing at may pass while the
// test is busy elsewhere (a page shown for a second, on a loaded machine): the next page then
// counts for it, and the log says how many were passed over.
export async function play(t, browser, expected, run, during = async () => {}, options = {}) {
  let candidates = expected.candidates;
  const count = Math.min(candidates[0].steps.length, options.steps || Infinity);
  const act = options.perform || perform;
  const signs = [];
  const times = [];
  let passed = 0;
  for (let i = 0; i < count; i++) {
    // The pages that may show now: this step's, or a later one's past steps of no action.
    const reachable = new Map();
    for (const candidate of candidates) {
      for (let j = i; j < count; j++) {
        const page = candidate.steps[j].page;
        if (!reachable.has(page) || reachable.get(page) > j) reachable.set(page, j);
        if (candidate.steps[j].actions.length > 0) break;
      }
    }
    const ids = [...reachable.keys()].sort((a, b) => reachable.get(a) - reachable.get(b));
    const seen = await waitForPage(t, browser, expected, ids, `${run} step ${i + 1}`);
    const at = reachable.get(seen.id);
    passed += at - i;
    i = at;
    times.push(seen.time);
    candidates = candidates.filter((c) => c.steps[i].page === seen.id);
    const step = candidates[0].steps[i];
    if (step.label.startsWith('sign ')) signs.push(Number(step.label.slice(5)));
    await during(step, i);
    for (const action of step.actions) await act(browser, action);
  }
  t.log(`${run}: ${count - passed} screens matched the headless host's pages` +
    (passed ? `, ${passed} passed while the test was busy` : '') + `; signs shown: ${signs.join(' ')}`);
  return { times, candidates };
}

const textOf = (selector) => document.querySelector(selector) &&
  !document.querySelector(selector).hidden ? document.querySelector(selector).textContent : null;

async function shownText(browser, selector, what, includes) {
  return waitUntil(browser, what, textOf, [selector], (text) => Boolean(text && text.includes(includes)));
}

// Once the trainer has ended, the page says so and offers a new start; Start again loads the
// page afresh, at its title screen.
async function endedThenStartAgain(t, browser, run) {
  await shownText(browser, '#ended', `${run}: after the end, the page's notice`, 'Start again');
  const title = t.expect('review', hundredthsNow(), hundredthsNow());
  await browser.tap('#start-again');
  await waitForPage(t, browser, title, [title.candidates[0].steps[1].page], `${run}: started again`);
}

// Loads the page and returns the headless host's pages for `plan` over every seed the page's
// start may have taken (from just before the load to just after its banner shows).
async function load(t, browser, plan, run, url = t.url) {
  const from = hundredthsNow() - 10;
  const banner = t.expect('review', hundredthsNow(), hundredthsNow());
  await browser.open(url);
  const seen = await waitForPage(t, browser, banner, [banner.candidates[0].steps[0].page], `${run} banner`);
  return { expected: t.expect(plan, from, hundredthsNow() + 10), banner: seen };
}

// --- The scenarios --------------------------------------------------------------------------

// A whole test: the banner, the name Zoë, 23 questions with two misses and one answer by a tap
// on an on-screen letter, the result, Try Again, a review stopped by Esc, F2, the page's end
// notice and Start again. The screen follows a resize made during it.
async function wholeTest(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 }, touch: true });
  const { expected } = await load(t, browser, 'test', 'whole test');
  let resized = false;
  await play(t, browser, expected, 'whole test', async (step, index) => {
    if (index < 1 || resized) return;
    resized = true;
    await browser.viewport(900, 800);
    await waitForPage(t, browser, expected, [step.page], 'whole test after a resize');
    await browser.viewport(1024, 768);
    await waitForPage(t, browser, expected, [step.page], 'whole test after a second resize');
  });
  await endedThenStartAgain(t, browser, 'whole test');
}

// Esc where it does nothing (the menu, a sign being shown), where it clears the name being typed
// (the verdict of a miss then names Zoë alone), and at the answer wait, where it goes back to
// the title; then F2 and the end notice.
async function escRules(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'esc', 'Esc');
  await play(t, browser, expected, 'Esc');
  await endedThenStartAgain(t, browser, 'Esc');
}

// F2 while the name is typed ends the trainer once the name is accepted; after Start again,
// Shift+F2 during a pause ends it when the pause is over.
async function f2Keys(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'f2', 'F2');
  await play(t, browser, expected, 'F2');
  await endedThenStartAgain(t, browser, 'F2');
  const shifted = t.expect('shift-f2', hundredthsNow(), hundredthsNow());
  await play(t, browser, { ...shifted, candidates: shifted.candidates.map((c) => ({ ...c, steps: c.steps.slice(1) })) },
    'Shift+F2');
  await shownText(browser, '#ended', 'after Shift+F2, the page\'s notice', 'Start again');
}

// The keys the trainer acts on are kept from the browser, every other one is left to it; at the
// menu the trainer ignores all of these.
async function keysKept(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'review', 'keys');
  const title = expected.candidates[0].steps[1].page;
  await waitForPage(t, browser, expected, [title], 'keys: the title');
  await browser.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => window.keysSeen.push([event.key, event.defaultPrevented]));
  });
  const kept = { Tab: true, Backspace: true, Space: true, ArrowDown: true, Home: true, F1: false,
    F12: false, PageDown: false };
  for (const key of Object.keys(kept)) await browser.press(key);
  const seen = await waitUntil(browser, 'keys: every key reached the page', () => window.keysSeen, [],
    (keys) => keys.length >= Object.keys(kept).length);
  for (const [key, prevented] of seen) {
    if (kept[key === ' ' ? 'Space' : key] !== prevented) {
      throw new Failure(`the key "${key}" was ${prevented ? 'taken from' : 'left to'} the browser`);
    }
  }
  await waitForPage(t, browser, expected, [title], 'keys: the title after keys it ignores');
  const lock = await browser.evaluate(() => Boolean(navigator.keyboard && navigator.keyboard.lock));
  t.log(`keys: the browser kept the keys it should; Keyboard Lock ${lock ? 'is there' : 'is missing'}`);
}

// Alt+Enter switches to full screen and back; in full screen the screen fills it.
async function fullScreen(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'review', 'full screen');
  const title = expected.candidates[0].steps[1].page;
  await waitForPage(t, browser, expected, [title], 'full screen: the title');
  await browser.press('Alt+Enter');
  await waitUntil(browser, 'Alt+Enter: full screen', () => document.fullscreenElement !== null, [], Boolean);
  await waitForPage(t, browser, expected, [title], 'the title in full screen');
  await browser.press('Alt+Enter');
  await waitUntil(browser, 'Alt+Enter again: back in the window', () => document.fullscreenElement === null, [], Boolean);
  await waitForPage(t, browser, expected, [title], 'the title after full screen');
}

// Where 1600x1200 device pixels fit, every page pixel is a 5x6 block, on the canvas and on the
// screen.
async function exactSize(t) {
  const browser = await t.open({ viewport: { width: 1280, height: 800 } });
  const { expected } = await load(t, browser, 'review', 'exact size');
  const title = expected.candidates[0].steps[1].page;
  await waitForPage(t, browser, expected, [title], 'exact size: the title');
  await browser.viewport(1700, 1300);
  const box = await waitUntil(browser, 'at 1700x1300 the canvas is 1600x1200', () => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect();
    return [canvas.width, canvas.height, rect.left, rect.top, rect.width, rect.height, devicePixelRatio];
  }, [], (size) => size[0] === 1600 && size[1] === 1200 && size[4] === 1600 && size[5] === 1200);
  if (box[6] !== 1) throw new Failure(`at 1700x1300 the device pixel ratio is ${box[6]}, not 1`);
  await waitForPage(t, browser, expected, [title], 'exact size: the title at 1600x1200');
  // What reaches the screen: the canvas's box in a screenshot, read back the same way.
  const file = path.join(t.work, 'exact-size.png');
  await browser.screenshot(file);
  const shot = PNG.sync.read(fs.readFileSync(file));
  const [left, top] = [Math.round(box[2]), Math.round(box[3])];
  const crop = new Uint8Array(1600 * 1200 * 4);
  for (let y = 0; y < 1200; y++) {
    crop.set(shot.data.subarray(((top + y) * shot.width + left) * 4, ((top + y) * shot.width + left + 1600) * 4), y * 1600 * 4);
  }
  const page = expected.pages[title];
  const onScreen = pageFromPixels(crop, 1600, 1200, page.width, page.height, expected.palette);
  if (!page.bytes.equals(Buffer.from(onScreen))) {
    writePage(path.join(t.work, 'exact-size-actual.png'), page.width, page.height, onScreen, expected.palette);
    throw new Failure('at 1600x1200 the screenshot does not show the title page (exact-size-actual.png)');
  }
}

// The served copy works offline after the first visit: with the server answering nothing, a
// reload is served by the worker from its cache.
async function offlineReload(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'review', 'offline');
  await waitForPage(t, browser, expected, [expected.candidates[0].steps[1].page], 'offline: the title');
  await waitUntil(browser, 'the service worker controls the page',
    () => navigator.serviceWorker.ready.then(() => Boolean(navigator.serviceWorker.controller)), [], Boolean);
  t.server.offline = true;
  const { expected: again } = await load(t, browser, 'review', 'offline reload');
  await waitForPage(t, browser, again, [again.candidates[0].steps[1].page], 'offline reload: the title');
  t.log('offline: a reload with the server gone still showed the title screen');
}

// A module that cannot be loaded, a browser without WebAssembly and one with scripts off: the
// page says what is wrong in a sentence of its own.
async function badConditions(t) {
  const needs = 'needs a web browser with JavaScript and WebAssembly';
  const missing = await t.open({ viewport: { width: 800, height: 600 } });
  await missing.open(t.server.origin + '/without-module/');
  await shownText(missing, '#notice', 'without its module, the page\'s notice', 'could not be loaded');
  await missing.close();
  // The module is missing on purpose: the browser's report of it is not a fault of the page.
  missing.found = missing.found.filter((problem) => !problem.includes('404') && !problem.includes('kerbwise.js'));

  if (t.engine !== 'webkit') {
    const old = await t.open({ viewport: { width: 800, height: 600 }, webAssembly: false });
    await old.open(t.url);
    await shownText(old, '#notice', 'without WebAssembly, the page\'s notice', needs);
    await old.close();

    const off = await t.open({ viewport: { width: 800, height: 600 }, javaScript: false });
    await off.open(t.url);
    // With scripts off nothing in the page can be run: the screenshot is the page.
    const text = off.name === 'chromium' ? await off.page.locator('body').innerText()
      : await off.page.$eval('body', (body) => body.innerText);
    if (!text.includes(needs)) throw new Failure(`with scripts off the page says "${text}"`);
    await off.close();
  }
  t.log('bad conditions: each got its sentence');
}

// A phone, held in the hand: every key by a tap on the on-screen keys, the name typed with the
// device's own keyboard into the page's text field (with a character the trainer cannot show,
// which beeps), the first questions of a test, upright and on its side.
async function phone(t) {
  const browser = await t.open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    mobile: true, touch: true });
  const { expected } = await load(t, browser, 'test', 'phone');
  await waitUntil(browser, 'on a touch screen the on-screen keys are shown',
    () => !document.getElementById('keys').hidden, [], Boolean);
  await browser.evaluate(() => {
    window.tonesStarted = 0;
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.tonesStarted += 1;
      return start.apply(this, args);
    };
  });
  const byTouch = async (_browser, action) => {
    if (action.how === 'type') {
      // The euro sign is no character of the 8-bit set: it is dropped with a beep, which
      // sounds now that the page has been touched.
      await browser.tap('#keys button[data-type-field]');
      await waitUntil(browser, 'Type... focuses the text field',
        () => document.activeElement && document.activeElement.id, [], (id) => id === 'type-field');
      const before = await browser.evaluate(() => window.tonesStarted);
      await browser.insertText(action.what.slice(0, 1) + '\u20AC' + action.what.slice(1));
      await waitUntil(browser, 'a character the trainer cannot show beeps', () => window.tonesStarted, [],
        (count) => count > before);
    } else if (action.what === 'Enter') {
      await browser.tap('#keys button[data-code="13"]');
    } else {
      await browser.tap(`#keys button[data-key="${action.what.toUpperCase()}"]`);
    }
  };
  let answerLists = 0;
  await play(t, browser, expected, 'phone', async (step) => {
    if (step.label === 'KERBWISE' && step.actions.length > 0) {
      await browser.screenshot(path.join(t.work, 'touch-layout-title.png'));
    }
    if (!step.label.startsWith('A) ')) return;
    answerLists += 1;
    if (answerLists === 1) await browser.screenshot(path.join(t.work, 'touch-layout-answers.png'));
    if (answerLists === 2) {
      // On its side the keys move beside the screen, and the screen follows.
      await browser.viewport(844, 390);
      await waitForPage(t, browser, expected, [step.page], 'phone on its side');
      await browser.screenshot(path.join(t.work, 'touch-layout-landscape.png'));
      await browser.viewport(390, 844);
      await waitForPage(t, browser, expected, [step.page], 'phone upright again');
    }
  }, { steps: 12, perform: byTouch });
}

// The narrowest window WebKit allows: the screen and the page's controls fit it whole, and the
// trainer goes on. So small, the screen is scaled smoothly and cannot be read back exactly: the
// pages are compared at the usual size before and after.
async function narrowest(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'review', 'narrowest');
  const steps = expected.candidates[0].steps;
  await waitForPage(t, browser, expected, [steps[1].page], 'narrowest: the title');
  await browser.viewport(320, 700);
  const [width, , scroll] = await waitUntil(browser, 'in the narrowest window the screen fits the width', () => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    return [innerWidth, rect.right, document.documentElement.scrollWidth, bar.right];
  }, [], ([inner, right, scrollWidth, barRight]) => inner < 1024 && right <= inner && scrollWidth <= inner && barRight <= inner);
  t.log(`narrowest: WebKit keeps the viewport ${width} CSS px wide; the page is ${scroll} px wide`);
  await browser.screenshot(path.join(t.work, 'narrowest.png'));
  for (const action of steps[1].actions) await perform(browser, action);
  await browser.viewport(1024, 768);
  await play(t, browser, { ...expected, candidates: expected.candidates.map((c) => ({ ...c, steps: c.steps.slice(2) })) },
    'narrowest');
}

// A tab frozen in the background during the banner's pause (Chromium's lifecycle control): the
// title is on screen soon after it is woken again, and no poll of the keys ever slept.
async function frozenTab(t) {
  const browser = await t.open({ viewport: { width: 1280, height: 800 } });
  const { expected } = await load(t, browser, 'review', 'frozen tab');
  const cdp = await browser.context.newCDPSession(browser.page);
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  await delay(3000);  // the time the tab stays frozen, not a wait for the page
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  await play(t, browser, { ...expected, candidates: expected.candidates.map((c) => ({ ...c, steps: c.steps.slice(1) })) },
    'frozen tab');
  const waits = await browser.evaluate(() => Module.page.waits);
  if (waits > 40) throw new Failure(`the trainer slept ${waits} times: polls are yielding`);
  t.log(`frozen tab: the page went on at the title; the trainer slept ${waits} times in all`);
}

// The README's figures: the first visit's download, the time to the banner, the CPU at the
// menu; and the keyboard layout's screenshot.
async function measured(t) {
  const browser = await t.open({ viewport: { width: 1280, height: 800 } });
  const firstRequest = t.server.served.length;
  const { expected, banner } = await load(t, browser, 'review', 'measured');
  await waitForPage(t, browser, expected, [expected.candidates[0].steps[1].page], 'measured title');
  await waitUntil(browser, 'the service worker is ready', () => navigator.serviceWorker.ready.then(() => true), [], Boolean);
  t.figures.bannerMs = Math.round(banner.time);
  const downloads = new Map();
  for (const { path: file, bytes } of t.server.served.slice(firstRequest)) {
    if (file !== '/sw.js' || !downloads.has(file)) downloads.set(file, bytes);
  }
  let bytes = 0;
  let gzipped = 0;
  for (const file of downloads.keys()) {
    const body = fs.readFileSync(path.join(t.site, file.endsWith('/') ? file + 'index.html' : file));
    bytes += body.length;
    gzipped += zlib.gzipSync(body, { level: 9 }).length;
  }
  Object.assign(t.figures, { files: [...downloads.keys()], bytes, gzippedBytes: gzipped });
  await browser.screenshot(path.join(t.work, 'keyboard-layout.png'));

  // Ten seconds at the menu: what the page's main thread and every process of the browser use.
  const cdp = await browser.context.newCDPSession(browser.page);
  await cdp.send('Performance.enable');
  const metric = async (name) =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const task0 = await metric('TaskDuration');
  const script0 = await metric('ScriptDuration');
  const cpu0 = t.cpuSeconds();
  await delay(10000);  // the span measured
  t.figures.menuTaskMs = Math.round((await metric('TaskDuration') - task0) * 1000);
  t.figures.menuScriptMs = Math.round((await metric('ScriptDuration') - script0) * 1000 * 10) / 10;
  t.figures.menuBrowserCpuMs = Math.round((t.cpuSeconds() - cpu0) * 1000);
  await waitForPage(t, browser, expected, [expected.candidates[0].steps[1].page], 'measured title after 10 s');
}

export const scenarios = [
  { name: 'whole_test', engines: all, origins: both, run: wholeTest },
  { name: 'esc', engines: all, origins: both, run: escRules },
  { name: 'f2', engines: all, origins: both, run: f2Keys },
  { name: 'keys_kept', engines: all, origins: ['served'], run: keysKept },
  // Firefox refuses full screen when headless.
  { name: 'full_screen', engines: ['chromium', 'webkit'], origins: ['served'], run: fullScreen },
  { name: 'exact_size', engines: all, origins: ['served'], run: exactSize },
  { name: 'offline', engines: all, origins: ['served'], run: offlineReload },
  { name: 'bad_conditions', engines: all, origins: ['served'], run: badConditions },
  // WebKit's WebDriver has no touch.
  { name: 'phone', engines: ['chromium', 'firefox'], origins: ['served'], run: phone },
  { name: 'narrowest', engines: ['webkit'], origins: ['served'], run: narrowest },
  { name: 'frozen_tab', engines: ['chromium'], origins: ['file'], run: frozenTab },
  { name: 'measured', engines: ['chromium'], origins: ['served'], run: measured },
];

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
import { checkPrintedSheet, readSheetInPage } from '../sheet/printed_sheet.mjs';
import { accessRooms, keyboardAlone } from './access.mjs';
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

// What went wrong, in one line: some drivers throw errors with a name and no message.
function errorText(error) {
  const first = String(error?.message ?? '').split('\n')[0];
  return first || `${error?.name || 'an error'} with no message`;
}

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
      last = `(the page could not be read: ${errorText(error)})`;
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
      lastError = errorText(error);
    }
    if (Date.now() > giveUp) break;
    await delay(kPoll);
  }
  const stem = path.join(t.work, what.replace(/[^A-Za-z0-9]+/g, '-'));
  writePage(stem + '-expected.png', first.width, first.height, first.bytes, expected.palette);
  let differing = 'no reading';
  if (last && last.pixels.length !== first.bytes.length) {
    differing = `a reading of ${last.pixels.length} pixels, not ${first.bytes.length}, the canvas ${last.canvas}`;
  } else if (last) {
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
    const hidden = () => document.getElementById('controls').classList.contains('without-keys');
    if (await browser.evaluate(hidden)) {
      await browser.tap('#toggle-keys');
      await waitUntil(browser, 'the keys button shows them', hidden, [], (value) => !value);
    }
    await browser.tap(`#keys button[data-key="${action.what}"]`);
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

export async function shownText(browser, selector, what, includes) {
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
export async function load(t, browser, plan, run, url = t.url) {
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

// The keys the trainer acts on at its current wait are kept from the browser, every other one is
// left to it: at the title all but its choices, at the name prompt all but the editing keys. The
// page is told the text and hint of each screen on the way to the first answer list.
async function keysKept(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { expected } = await load(t, browser, 'test', 'keys');
  const [title, prompt] = [1, 2].map((i) => expected.candidates[0].steps[i].page);
  await waitForPage(t, browser, expected, [title], 'keys: the title');
  await browser.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => window.keysSeen.push([event.key, event.defaultPrevented]));
  });
  // Each key, and whether the browser must not act on it: the trainer acts on it at this wait.
  const pressed = async (where, taken) => {
    const before = await browser.evaluate(() => window.keysSeen.length);
    for (const key of Object.keys(taken)) await browser.press(key);
    const seen = await waitUntil(browser, `keys: every key reached the page at ${where}`,
      () => window.keysSeen, [], (keys) => keys.length >= before + Object.keys(taken).length);
    for (const [key, prevented] of seen.slice(before)) {
      if (taken[key === ' ' ? 'Space' : key] !== prevented) {
        throw new Failure(`at ${where} the key "${key}" was ${prevented ? 'taken from' : 'left to'} the browser`);
      }
    }
  };
  // The page is told the screen's text and what the wait offers, as names and words.
  const told = await waitUntil(browser, 'keys: the title\'s text and hint', () => ({
    rows: Module.page.textRows, hint: Module.page.lastHint }), [],
  (page) => page.rows.length === 25 && page.hint.kind === 'menu');
  const offered = told.hint.choices.map((choice) => `${choice.key} ${choice.label} ${choice.effect}`).join(', ');
  if (told.rows[8] !== '(T)est or (R)eview or (Q)uit?' || told.rows[0] !== '   KERBWISE' ||
      told.hint.scene !== 'menu' || offered !== 'T Test none, R Review none, Q Quit ends-program' ||
      told.hint.progress !== null || told.hint.progressText !== '' || !(told.hint.mostChoices > 3)) {
    throw new Failure(`the title was told as ${JSON.stringify(told)}`);
  }
  // The title acts on its choices alone; Tab last, as it moves the focus to the page's tools.
  await pressed('the title', { Backspace: false, Space: false, ArrowDown: false, Home: false, Escape: false,
    Enter: false, F1: false, F12: false, PageDown: false, Tab: false });
  await waitForPage(t, browser, expected, [title], 'keys: the title after keys it ignores');
  await pressed('the title', { t: true });
  await waitForPage(t, browser, expected, [prompt], 'keys: the name prompt');
  await waitUntil(browser, 'keys: the name prompt\'s text and hint', () => ({
    rows: Module.page.textRows, hint: Module.page.lastHint }), [],
  (page) => page.rows[10] === 'YOUR NAME?' && page.hint.kind === 'line' && page.hint.scene === 'name');
  // The name prompt takes every key that edits the line, and leaves the others to the browser.
  await pressed('the name prompt', { a: true, Space: true, Backspace: true, Tab: true, ArrowLeft: true, Home: true,
    End: true, Delete: true, Escape: true, F1: false, F12: false, PageDown: false });
  // Esc cleared the line: Enter takes the empty name. The sign is told with the test's progress,
  // the list with every letter's key, row and sign name, and Esc apart.
  await browser.press('Enter');
  const sign = await waitUntil(browser, 'keys: the first sign\'s hint', () => Module.page.lastHint, [],
    (hint) => hint.scene === 'sign');
  const { right, tries, goal } = sign.progress || {};
  if (`${right} ${tries} ${goal}` !== '0 0 21' ||
      sign.progressText !== '0 of 21 right \u00b7 0 tries' || sign.kind !== 'none' || sign.choices.length !== 0) {
    throw new Failure(`the first sign was told as ${JSON.stringify(sign)}`);
  }
  const list = await waitUntil(browser, 'keys: the answer list\'s text and hint', () => ({
    rows: Module.page.textRows, hint: Module.page.lastHint }), [],
  (page) => page.hint.scene === 'answers');
  const [first, esc] = [list.hint.choices[0], list.hint.choices[list.hint.choices.length - 1]];
  if (list.hint.kind !== 'answers' || list.hint.choices.length !== list.hint.mostChoices ||
      `${first.key} ${first.label} ${first.row} ${first.effect} ${first.text}` !== 'A A 1 none SCHOOL ZONE' ||
      `${esc.key} ${esc.label} ${esc.effect}` !== 'Escape Esc throws-work-away' ||
      list.rows[0] !== '          A) SCHOOL ZONE') {
    throw new Failure(`the answer list was told as ${JSON.stringify(list)}`);
  }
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

// Where 1600x1200 device pixels fit, the canvas is the page itself and the browser shows every
// page pixel as a 5x6 block: every device pixel of the screenshot is its page pixel's colour.
async function exactSize(t) {
  const browser = await t.open({ viewport: { width: 1280, height: 800 } });
  const { expected } = await load(t, browser, 'review', 'exact size');
  const title = expected.candidates[0].steps[1].page;
  await waitForPage(t, browser, expected, [title], 'exact size: the title');
  await browser.viewport(1700, 1300);
  const box = await waitUntil(browser, 'at 1700x1300 the 320x200 canvas is shown at 1600x1200', () => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect();
    return [canvas.width, canvas.height, rect.left, rect.top, rect.width, rect.height, devicePixelRatio];
  }, [], (size) => size[0] === 320 && size[1] === 200 && size[4] === 1600 && size[5] === 1200);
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
  let blurred = 0;
  for (let y = 0; y < 1200; y++) {
    for (let x = 0; x < 1600; x++) {
      const rgb = expected.palette[page.bytes[Math.floor(y / 6) * 320 + Math.floor(x / 5)]];
      const at = (y * 1600 + x) * 4;
      blurred += crop[at] !== rgb[0] || crop[at + 1] !== rgb[1] || crop[at + 2] !== rgb[2];
    }
  }
  if (blurred > 0) throw new Failure(`at 1600x1200, ${blurred} device pixels are not their page pixel's colour`);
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
  // The page asks the server for its build; with the server answering nothing that fails, as
  // it should, and the browser says so.
  browser.found = browser.found.filter((problem) => !/ERR_EMPTY_RESPONSE|NetworkError|network error/i.test(problem));
  t.log('offline: a reload with the server gone still showed the title screen');
}

// A module that cannot be loaded, a browser without WebAssembly and one with scripts off: the
// page says what is wrong in a sentence of its own.
// A page whose trainer will not start shows no picture of it beside its notice.
async function noFirstPicture(browser, what) {
  if (await browser.evaluate(() => document.getElementById('first-picture') !== null)) {
    throw new Failure(`${what}, the trainer's first picture still shows beside the notice`);
  }
}

async function badConditions(t) {
  const needs = 'needs a web browser with JavaScript and WebAssembly';
  const missing = await t.open({ viewport: { width: 800, height: 600 } });
  await missing.open(t.server.origin + '/without-module/');
  await shownText(missing, '#notice', 'without its module, the page\'s notice', 'could not be loaded');
  await noFirstPicture(missing, 'without its module');
  await missing.close();
  // The module is missing on purpose: the browser's report of it is not a fault of the page.
  missing.found = missing.found.filter((problem) => !problem.includes('404') && !problem.includes('.wasm'));

  if (t.engine !== 'webkit') {
    const old = await t.open({ viewport: { width: 800, height: 600 }, webAssembly: false });
    await old.open(t.url);
    await shownText(old, '#notice', 'without WebAssembly, the page\'s notice', needs);
    await noFirstPicture(old, 'without WebAssembly');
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

// The rooms, and the least screen each gives (CSS pixels).
// The screen stands a margin inside its frame.
const ROOMS = [
  { width: 320, height: 480, screen: [300, 225] },
  { width: 390, height: 844, screen: [378, 283] },
  { width: 844, height: 390, screen: [500, 375] },
  { width: 768, height: 1024, screen: [730, 547] },
  { width: 1024, height: 768, screen: [870, 652] },
  { width: 1280, height: 800, screen: [1015, 761] },
  { width: 1920, height: 1080, screen: [1385, 1038] },
];

const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUV'.split('');
// The keys each wait shows, by their labels.
const KEYS_OF_WAIT = {
  'none': [],
  'menu': ['Test', 'Review', 'Quit'],
  'line': ['Type'],
  'answers': [...LETTERS, 'Esc'],
  'review': ['Esc'],
  'try-again': ['Yes', 'No'],
};

// What the page shows now: the screen's box, and every visible control.
function readLayout() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const ended = !document.getElementById('ended').hidden;
  const screen = document.getElementById(ended ? 'ended' : 'screen');
  const controls = [...document.querySelectorAll('button')]
    .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden')
    .map((b) => ({ label: b.dataset.key || b.textContent.trim(), tool: b.classList.contains('tool'), box: box(b),
      name: b.getAttribute('aria-label') || b.textContent.trim(), clipped: b.scrollWidth > b.clientWidth + 1,
      nameSize: b.classList.contains('named') ? parseFloat(getComputedStyle(b.querySelector('span')).fontSize) : 0 }));
  // The keys with the names over the screen, the screen unseen under them.
  const covered = document.getElementById('app').classList.contains('covered') &&
    getComputedStyle(screen).opacity === '0' && getComputedStyle(document.getElementById('frame')).opacity === '0';
  return { room: [innerWidth, innerHeight], screen: box(screen), controls, covered, scrolls:
    document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth };
}

// Empty when the layout is right for `room` at a wait of `wait`; otherwise what is wrong.
function layoutFaults(layout, room, wait) {
  const faults = [];
  const [width, height] = layout.room;
  const s = layout.screen;
  // The end notice stands where the screen was, so it follows the room as the screen would.
  const what = wait === 'ended' ? 'the end notice' : 'the screen';
  if (s.width < room.screen[0] - 0.5 || s.height < room.screen[1] - 0.5) {
    faults.push(`${what} is ${s.width.toFixed(1)}×${s.height.toFixed(1)}, less than ${room.screen.join('×')}`);
  }
  if (s.left < -0.5 || s.top < -0.5 || s.right > width + 0.5 || s.bottom > height + 0.5) {
    faults.push(`${what} lies outside the room`);
  }
  if (layout.scrolls) faults.push('the page scrolls');
  // Only the answer wait's keys with their names cover the screen.
  if (layout.covered && wait !== 'answers') faults.push(`at the ${wait} wait the screen is covered`);
  for (const { label, box, clipped, name, tool, nameSize } of layout.controls) {
    if (clipped) faults.push(`"${label}" does not fit its key`);
    // Every answer key shows its sign's name, large enough to read.
    if (wait === 'answers' && !tool && label.length === 1 && !(nameSize >= 12)) {
      faults.push(`the answer key "${label}" shows ${nameSize ? `its name at ${nameSize} px` : 'no name'}`);
    }
    // An answer key is called by its letter and its sign's name, whether it shows the name or not.
    if (wait === 'answers' && !tool && label.length === 1 &&
        !(name.startsWith(label + ', ') && name.length > label.length + 3)) {
      faults.push(`the answer key "${label}" is called "${name}", without its sign's name`);
    }
    if (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5) {
      faults.push(`"${label}" lies outside the room`);
    }
    if (box.width < 44 - 0.01 || box.height < 44 - 0.01) {
      faults.push(`"${label}" is ${box.width.toFixed(1)}×${box.height.toFixed(1)}`);
    }
    if (wait !== 'ended' && !layout.covered && box.left < s.right && s.left < box.right && box.top < s.bottom && s.top < box.bottom) {
      faults.push(`"${label}" overlaps the screen`);
    }
  }
  const expected = wait === 'ended' ? ['Start again'] : KEYS_OF_WAIT[wait];
  const shown = layout.controls.filter((c) => !c.tool).map((c) => c.label);
  if ([...shown].sort().join(' ') !== [...expected].sort().join(' ')) {
    faults.push(`at the ${wait} wait the keys are [${shown.join(' ')}], not [${expected.join(' ')}]`);
  }
  if (wait === 'ended' && layout.controls.length !== 1) faults.push('more than Start again is left at the end');
  return faults;
}

// The layout at `room`, waited for until the page has followed the resize.
async function checkRoom(t, browser, room, wait, shot) {
  await browser.viewport(room.width, room.height);
  await waitUntil(browser, `at ${room.width}×${room.height}, ${wait}: the layout`, `() => {
    const layoutFaults = ${layoutFaults};
    const KEYS_OF_WAIT = ${JSON.stringify(KEYS_OF_WAIT)};
    const layout = (${readLayout})();
    if (layout.room[0] !== ${room.width}) return ['not resized yet'];
    return layoutFaults(layout, ${JSON.stringify(room)}, ${JSON.stringify(wait)});
  }`, [], (faults) => faults.length === 0, 5);
  if (shot) await browser.screenshot(path.join(t.work, `room-${room.width}x${room.height}-${shot}.png`));
}

// Back to `home`, once the page has laid itself out for it again.
async function backHome(browser, home) {
  await browser.viewport(home.width, home.height);
  const least = ROOMS.find((room) => room.width === home.width && room.height === home.height).screen;
  await waitUntil(browser, `back at ${home.width}×${home.height}, the screen fits`, (width, height, smallest) => {
    const ended = !document.getElementById('ended').hidden;
    const box = document.getElementById(ended ? 'ended' : 'screen').getBoundingClientRect();
    return innerWidth === width && innerHeight === height && box.right <= width && box.bottom <= height &&
      box.width >= smallest;
  }, [home.width, home.height, least[0]], Boolean);
}

async function checkEveryRoom(t, browser, wait, shot, home) {
  for (const room of ROOMS) await checkRoom(t, browser, room, wait, shot);
  await backHome(browser, home);
}

// The times each oscillator sounds, as the page schedules them, and the sound systems made.
function watchTones() {
  window.tones = [];
  window.soundSystems = 0;
  const start = OscillatorNode.prototype.start;
  const stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.start = function (when) {
    this.heard = { start: Math.max(when || 0, this.context.currentTime), stop: Infinity };
    window.tones.push(this.heard);
    return start.apply(this, arguments);
  };
  OscillatorNode.prototype.stop = function (when) {
    if (this.heard) this.heard.stop = Math.min(this.heard.stop, Math.max(when || 0, this.context.currentTime));
    return stop.apply(this, arguments);
  };
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...options) {
      super(...options);
      window.soundSystems += 1;
    }
  };
}

function mostSoundingAtOnce(tones) {
  const edges = [];
  for (const tone of tones) edges.push([tone.start, 1], [tone.stop, -1]);
  edges.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  let now = 0;
  let most = 0;
  for (const [, step] of edges) most = Math.max(most, now += step);
  return most;
}

const keyByLabel = (label) => `#controls button.key[data-key="${label}"]`;

// Esc, Quit and No take no press for a moment after they are shown: a tap once they do.
async function tapKeyApart(browser, label) {
  await waitUntil(browser, `${label} takes a press`, (selector) => Boolean(document.querySelector(selector)),
    [keyByLabel(label) + ':not(.guarded)'], Boolean);
  await browser.tap(keyByLabel(label));
}

// The centre of the first element of `selector`, in CSS pixels of the viewport.
function centreOf(browser, selector) {
  return waitUntil(browser, `${selector} is on the page`, (which) => {
    const element = document.querySelector(which);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, top: r.top, height: r.height };
  }, [selector], Boolean);
}

// A phone in the hand, touch only: a whole test, every key a tap on the page (the name typed
// with the phone's own keyboard after a tap on the screen, the answers by taps on the rows of
// the list), the result, Y, a review stopped by Esc, Quit; at every kind of wait the layout is
// checked in all seven rooms (every answer key with its sign's name at 12 px or more, over the
// screen where the room holds no such keys beside it, the screen back at every verdict), with
// screenshots of the menu, the name prompt, the answer list, verdicts, the result and the end.
async function phone(t) {
  const home = { width: 390, height: 844 };
  const browser = await t.open({ viewport: home, deviceScaleFactor: 2, mobile: true, touch: true });
  const { expected } = await load(t, browser, 'test', 'phone');
  await browser.evaluate(watchTones);
  const typeField = () => document.activeElement === document.getElementById('type-field');
  let waitNow = 'none';

  const byTouch = async (_browser, action) => {
    if (action.how === 'type') {
      // A tap on the screen brings up the phone's keyboard, and it stays up.
      const at = await centreOf(browser, '#screen');
      await browser.tapAt(at.x, at.y);
      await waitUntil(browser, 'a tap on the screen at the name prompt focuses the text field', typeField, [], Boolean);
      // The euro sign is no character of the 8-bit set: each one is dropped with a beep, and
      // a burst of them never sounds more than one beep at a time.
      for (let i = 0; i < 30; i++) await browser.insertText('\u20AC');
      await browser.insertText(action.what);
      const tones = await waitUntil(browser, 'the dropped characters beep', () => window.tones, [],
        (heard) => heard.length > 1);
      const most = mostSoundingAtOnce(tones);
      if (most > 1) throw new Failure(`a burst of beeps sounded ${most} at once`);
      t.log(`phone: 30 dropped characters, ${tones.length} beeps started, never more than one sounding`);
    } else if (action.what === 'Enter') {
      if (!await browser.evaluate(typeField)) throw new Failure('the phone keyboard closed before Enter');
      await browser.press('Enter');
    } else if (action.what === 'F2') {
      // The on-screen Quit asks first.
      await tapKeyApart(browser, 'Quit');
      await waitUntil(browser, 'Quit asks to be pressed again', (selector) => {
        const key = document.querySelector(selector);
        return Boolean(key && key.textContent === 'Quit?');
      }, [keyByLabel('Quit')], Boolean);
      await browser.tap(keyByLabel('Quit'));
    } else if (action.how === 'tap') {
      await browser.tap(keyByLabel(action.what));
    } else if (waitNow === 'answers') {
      // An answer: a tap on the row of the list that shows its letter.
      const row = action.what.toUpperCase().charCodeAt(0) - 64;
      const screen = await centreOf(browser, '#screen');
      await browser.tapAt(screen.x, screen.top + (row - 0.5) * screen.height / 25);
    } else {
      const labels = { t: 'Test', r: 'Review', y: 'Yes', Escape: 'Esc' };
      if (!labels[action.what]) throw new Failure('no touch for ' + action.what);
      await browser.tap(keyByLabel(labels[action.what]));
      if (action.what === 't' && await browser.evaluate(() => window.soundSystems) !== 0) {
        throw new Failure('the first key made the sound system');
      }
    }
  };

  const seen = new Set();
  let verdicts = 0;
  await play(t, browser, expected, 'phone', async (step) => {
    waitNow = step.wait;
    const first = !seen.has(step.wait);
    seen.add(step.wait);
    const shots = { menu: 'menu', line: 'name', answers: 'answers', 'try-again': 'result', review: null };
    if (first && step.wait in shots) await checkEveryRoom(t, browser, step.wait, shots[step.wait], home);
    // A verdict is on screen for two seconds: one room at each.
    if (step.wait === 'none' && /^(GOT IT|MISSED)/.test(step.label) && verdicts < ROOMS.length) {
      await checkRoom(t, browser, ROOMS[verdicts++], 'none', 'verdict');
      await backHome(browser, home);
    }
  }, { perform: byTouch });
  for (const wait of Object.keys(KEYS_OF_WAIT)) {
    if (!seen.has(wait)) throw new Failure(`the phone never saw a ${wait} wait`);
  }
  await shownText(browser, '#ended', 'phone: after Quit, the page\'s notice', 'Start again');
  await checkEveryRoom(t, browser, 'ended', 'end', home);
  t.log('phone: a whole test by touch; every wait checked in all seven rooms');
}

// Where the pointer is no finger (WebKit's mouse) the learner shows the on-screen keys first.
async function showKeys(browser) {
  const hidden = () => document.getElementById('controls').classList.contains('without-keys');
  if (await browser.evaluate(hidden)) {
    await browser.tap('#toggle-keys');
    await waitUntil(browser, 'the keys button shows them', hidden, [], (value) => !value);
  }
}

const helpShown = () => !document.getElementById('help').hidden;

// The screen's box once the page has laid itself out for a room `width` wide (or as narrow as
// WebKit allows: 447 px here).
function screenBox(browser, width) {
  return waitUntil(browser, `the screen laid out for ${width} px`, (wanted) => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const room = innerWidth === wanted || (wanted < 447 && innerWidth >= 447 && innerWidth <= 460);
    return room && r.right <= innerWidth ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
  }, [width], Boolean);
}

// Answers by touch, as a phone's user gives them (WebKit with the mouse): at 390×844 a whole
// test by taps on the keys that carry the signs' names; at 360×640, a small phone whose list
// shows beside those keys, a press on a row lifted off the list (nothing), then one slid from a
// neighbouring row to the right one; help opened
// during a sign holds it, and keys while help is open reach nothing; the progress line counts
// right answers and tries, and the review's slides; Esc in a review is marked at once.
async function touchAnswers(t) {
  const touch = t.engine !== 'webkit';
  const home = { width: 390, height: 844 };
  const browser = await t.open({ viewport: home, deviceScaleFactor: 2, mobile: touch, touch });
  const { expected } = await load(t, browser, 'test', 'touch answers');
  let waitNow = 'none';
  let question = 0;
  let right = 0;
  let tries = 0;
  let heldSign = false;
  let heldAnswers = false;

  const progress = (what, ok) => waitUntil(browser, what, textOf, ['#status'], (text) => Boolean(text && ok(text)));

  const answer = async (letter) => {
    question += 1;
    if (right === 20 && t.engine === 'chromium' && letter !== 'N') return lastAnswerWithStaleKey(letter);
    if (question > 1) {
      await showKeys(browser);
      await browser.tap(`#keys .names button[data-key="${letter}"]`);
      return;
    }
    await browser.viewport(360, 640);
    const s = await screenBox(browser, 360);
    const rowY = (row) => s.top + (row - 0.5) * s.height / 25;
    const x = s.left + s.width * 0.45;
    const target = letter.charCodeAt(0) - 64;
    const start = target === 1 ? 2 : target - 1;
    // Lifted below the screen, off the list: no answer (the next page shows it).
    await browser.pointer([[x, rowY(start)], [x, rowY(start) + 2], [x, s.top + s.height + 20]]);
    await browser.pointer([[x, rowY(start)], [x, (rowY(start) + rowY(target)) / 2], [x, rowY(target)]]);
    await browser.viewport(home.width, home.height);
    await screenBox(browser, home.width);
  };

  // The last answer given by a tap while the mouse rests pressed on N since the list: N, lifted
  // during the verdict, was pressed in a wait that is over and sends nothing (else Try Again
  // would take it and quit). Before it lifts, the verdict's keys are drawn.
  let staleChecked = false;
  const lastAnswerWithStaleKey = async (letter) => {
    const n = await centreOf(browser, '#keys .names button[data-key="N"]');
    await browser.page.mouse.move(n.x, n.y);
    await browser.page.mouse.down();
    await browser.tap(`#keys .names button[data-key="${letter}"]`);
    await waitUntil(browser, 'the last answer\'s verdict, its keys drawn though N is still pressed',
      () => document.getElementById('frame').dataset.verdict === 'right' &&
        document.querySelector('#keys .names') === null && document.querySelector('#controls .down') === null,
      [], Boolean);
    await browser.page.mouse.up();
    staleChecked = true;
  };

  const act = async (_browser, action) => {
    const labels = { t: 'Test', r: 'Review', y: 'Yes' };
    if (waitNow === 'answers') {
      await answer(action.what.toUpperCase());
    } else if (waitNow === 'review' && action.what === 'Escape') {
      await showKeys(browser);
      await tapKeyApart(browser, 'Esc');
      await waitUntil(browser, 'Esc in a review is marked at once', (selector) => {
        const key = document.querySelector(selector);
        return Boolean(key && key.classList.contains('stopping'));
      }, [keyByLabel('Esc')], Boolean);
    } else if (labels[action.what]) {
      await showKeys(browser);
      await browser.tap(keyByLabel(labels[action.what]));
    } else {
      await perform(browser, action);
    }
  };

  await play(t, browser, expected, 'touch answers', async (step) => {
    waitNow = step.wait;
    if (/^GOT IT/.test(step.label)) right += 1;
    if (/^(GOT IT|MISSED)/.test(step.label)) tries += 1;
    if (step.wait === 'answers') {
      await progress(`at question ${question + 1} the progress says ${right} right, ${tries} tries`,
        (text) => text.startsWith(`${right} of `) && new RegExp(`\\b${tries} tr`).test(text));
    }
    if (step.wait === 'review' && step.label.startsWith('sign ')) {
      const slide = step.label.slice(5);
      await progress(`the review's progress says slide ${slide}`, (text) => text.includes(`${slide} of `));
    }
    // Help opened while a sign is shown holds the trainer: five seconds later, closed with
    // Esc, the sign is still there.
    if (!heldSign && question >= 1 && step.wait === 'none' && step.label.startsWith('sign ')) {
      heldSign = true;
      await browser.tap('#help-button');
      await waitUntil(browser, 'help opens', helpShown, [], Boolean);
      await delay(5000);  // the time help stays open, not a wait for the page
      await browser.press('Escape');
      await waitUntil(browser, 'Esc closes help', helpShown, [], (shown) => !shown);
      await waitForPage(t, browser, expected, [step.page], 'the sign, after five seconds of help', 1);
    }
    // At an answer wait, keys while help is open reach nothing (a wrong letter would show its
    // verdict); a tap beside help and the ? key close it.
    if (!heldAnswers && question >= 2 && step.wait === 'answers') {
      heldAnswers = true;
      const letters = 'ABCDEFGHIJKLMNOPQRSTUV';
      const wrong = letters[(letters.indexOf(step.actions[0].what.toUpperCase()) + 1) % letters.length];
      for (const close of ['tap', '?']) {
        await browser.tap('#help-button');
        await waitUntil(browser, 'help opens', helpShown, [], Boolean);
        await browser.press(wrong.toLowerCase());
        if (close === 'tap' && touch) await browser.tapAt(3, 3);
        else if (close === 'tap') await browser.pointer([[3, 3]]);
        else await browser.press('?');
        await waitUntil(browser, `help closes with ${close === 'tap' ? 'a tap beside it' : 'the ? key'}`,
          helpShown, [], (shown) => !shown);
      }
      await waitForPage(t, browser, expected, [step.page], 'the list, after keys pressed in help');
    }
  }, { perform: act });
  if (!heldSign || !heldAnswers) throw new Failure('help was never tried at a sign and at the list');
  if (t.engine === 'chromium' && !staleChecked) t.log('touch answers: the last sign was N: no stale key tried');
  t.log('touch answers: a whole test by the name keys and a slid row press; help held a sign');
}

// What the verdict's card shows and says, and the cue every verdict keeps for its whole time,
// read in the page. `asked`: the sign asked, `answered`: the letter given.
const verdictInPage = (signFile) => {
  const card = document.getElementById('lesson');
  const picture = card.querySelector('canvas.sign');
  const marks = [...card.querySelectorAll('.marked')].map((mark) =>
    `${mark.classList.contains('right') ? 'right' : 'wrong'} ${mark.dataset.key}`);
  const reading = { shown: !card.hidden, verdict: card.dataset.verdict || '', words: card.dataset.words || '',
    live: document.getElementById('spoken').textContent, marks, sign: picture ? picture.dataset.sign || '' : null,
    same: null };
  if (!picture || !picture.dataset.crop || !signFile) return Promise.resolve(reading);
  // The export's own picture of the sign, cut to the card the page shows of it.
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      const [x, y, width, height] = picture.dataset.crop.split(' ').map(Number);
      const whole = document.createElement('canvas');
      whole.width = image.naturalWidth;
      whole.height = image.naturalHeight;
      whole.getContext('2d').drawImage(image, 0, 0);
      const want = whole.getContext('2d').getImageData(x, y, width, height).data;
      const got = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
      let differing = want.length === got.length ? 0 : -1;
      for (let i = 0; differing >= 0 && i < want.length; i++) differing += want[i] !== got[i];
      resolve({ ...reading, same: differing === 0, differing });
    };
    image.onerror = () => resolve({ ...reading, same: false, differing: 'no export picture' });
    image.src = signFile;
  });
};

// At every frame while a verdict shows: whether its cue is there, a mark and a word besides
// the frame's colour, the frame's ring apart from the yellow focus outline.
function watchVerdictCue() {
  window.verdictCue = { frames: 0, missing: [] };
  const look = () => {
    const scene = Module.page && Module.page.lastHint.scene;
    if (scene === 'right' || scene === 'missed') {
      const frame = document.getElementById('frame');
      const style = getComputedStyle(frame);
      const badge = document.querySelector('#lesson .badge');
      const box = badge && badge.getBoundingClientRect();
      const word = badge ? badge.textContent : '';
      const ok = frame.dataset.verdict === scene && parseFloat(style.borderTopWidth) >= 4 &&
        style.borderTopStyle !== 'none' && box && box.width > 0 && box.height > 0 &&
        (scene === 'right' ? /Right/.test(word) : /Missed/.test(word));
      window.verdictCue.frames += 1;
      if (!ok && window.verdictCue.missing.length < 5) {
        window.verdictCue.missing.push(`${scene}: frame ${frame.dataset.verdict} ${style.borderTopWidth} ${style.borderTopStyle}, badge "${word}"`);
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// A learner on a phone (WebKit with the mouse) misses signs on purpose and answers the rest by
// the keys that carry the signs' names: after each miss the sign asked shows again beside the
// screen, pixel for pixel the core's own picture, the tapped key marked wrong and the right
// one right, and a screen reader hears both; a right answer marks its key; nothing of it shows
// while the sign is the question; the verdict's cue lasts the whole verdict, in Chromium with
// forced colours too.
async function lessonAfterMiss(t) {
  const touch = t.engine !== 'webkit';
  const browser = await t.open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, mobile: touch, touch });
  const { expected } = await load(t, browser, 'test', 'lesson');
  if (t.engine === 'chromium') await browser.page.emulateMedia({ forcedColors: 'active' });
  await browser.evaluate(watchVerdictCue);
  let asked = 0;
  let answered = '';
  let names = null;
  let misses = 0;
  let rights = 0;
  const spoken = (letter) => `${letter}, ${names[letter]}`;
  const act = async (_browser, action) => {
    if (action.what.length === 1 && names && /^[a-v]$/i.test(action.what)) {
      answered = action.what.toUpperCase();
      await showKeys(browser);
      await browser.tap(`#keys .names button[data-key="${answered}"]`);
    } else if (['t', 'y'].includes(action.what)) {
      await showKeys(browser);
      await browser.tap(keyByLabel(action.what === 't' ? 'Test' : 'Yes'));
    } else {
      await perform(browser, action);
    }
  };
  await play(t, browser, expected, 'lesson', async (step) => {
    if (step.label.startsWith('sign ') && step.wait === 'none') {
      asked = Number(step.label.slice(5));
      const card = await browser.evaluate(() => !document.getElementById('lesson').hidden);
      if (card) throw new Failure(`the verdict's card shows while sign ${asked} is the question`);
    }
    if (step.wait === 'answers' && !names) {
      names = await browser.evaluate(() => Object.fromEntries(Module.page.lastHint.choices
        .filter((choice) => choice.effect === 'none').map((choice) => [choice.label, choice.text.trim()])));
    }
    const missed = /^MISSED/.test(step.label);
    if (!missed && !/^GOT IT/.test(step.label)) return;
    const letter = LETTERS[asked - 1];
    const words = missed ? `Missed: you answered ${spoken(answered)}; it was ${spoken(letter)}` : `Right: ${spoken(letter)}`;
    const marks = missed ? [`wrong ${answered}`, `right ${letter}`] : [`right ${letter}`];
    const file = missed ? `signs/sign${String(asked).padStart(2, '0')}.png` : '';
    const seen = await waitUntil(browser, `the card of ${words}`, verdictInPage, [file], (r) => r.shown &&
      r.words === words && r.live.includes(words) && JSON.stringify(r.marks) === JSON.stringify(marks) &&
      (!missed || (r.sign === String(asked) && r.same !== null)));
    if (missed && !seen.same) throw new Failure(`the picture of sign ${asked} differs from the export's (${seen.differing})`);
    if (missed) misses += 1; else rights += 1;
    if (missed && misses === 1) await browser.screenshot(path.join(t.work, 'lesson-missed.png'));
  }, { perform: act, steps: expected.candidates[0].steps.findIndex((step) => step.wait === 'try-again') + 1 });
  const cue = await browser.evaluate(() => window.verdictCue);
  if (misses < 2 || rights < 21) throw new Failure(`only ${misses} misses and ${rights} right answers were checked`);
  if (cue.missing.length > 0) throw new Failure(`a verdict without its cue: ${cue.missing.join('; ')}`);
  t.log(`lesson: ${misses} misses and ${rights} right answers marked; the cue seen at all ${cue.frames} frames of the verdicts`);
}

// A test played to its result with the keyboard; returns the letters missed, as the headless
// host's steps name the verdicts, and what the page's result lists.
async function testToResult(t, browser, run) {
  const { expected } = await load(t, browser, 'test', run);
  let asked = 0;
  const missed = [];
  let listed = null;
  let waitNow = '';
  await play(t, browser, expected, run, async (step) => {
    waitNow = step.wait;
    if (step.label.startsWith('sign ') && step.wait === 'none') asked = Number(step.label.slice(5));
    if (/^MISSED/.test(step.label)) missed.push(LETTERS[asked - 1]);
    if (step.wait !== 'try-again') return;
    listed = await waitUntil(browser, `${run}: the result lists what was missed`, () => {
      const result = document.getElementById('result');
      return result.hidden ? null : { keys: [...result.querySelectorAll('li')].map((item) => item.dataset.key),
        study: (result.querySelector('#study-these') || {}).href || null, tests: result.dataset.tests };
    }, [], Boolean);
  }, {
    steps: expected.candidates[0].steps.findIndex((step) => step.wait === 'try-again') + 1,
    // The test ends at its result, which stays.
    perform: async (_browser, action) => {
      if (waitNow === 'try-again') return;
      if (action.how === 'type') await browser.type(action.what);
      else await browser.press(action.what);
    },
  });
  return { missed: [...new Set(missed)].sort(), listed };
}

const progressShown = () => {
  const view = document.getElementById('progress');
  if (view.hidden) return null;
  const chart = view.querySelector('.chart');
  return { tests: view.dataset.tests, chart: chart ? chart.getAttribute('aria-label') : null,
    most: [...view.querySelectorAll('li')].map((item) => item.dataset.key),
    notice: (view.querySelector('.store-notice') || {}).textContent || null };
};

async function openProgress(browser, from) {
  await browser.tap(from);
  return waitUntil(browser, 'Progress opens', progressShown, [], Boolean);
}

// The record a learner keeps on the device: after a test with misses the result names exactly
// the signs missed and "Study these" opens the study sheet with just those; after two tests,
// a reload and an offline reload, Progress shows both tests' tries and the most missed sign;
// a second copy of the page on the server keeps a record of its own; Forget clears it; a
// corrupt record is set aside with a notice and the page still plays.
async function recordKept(t) {
  const touch = t.engine !== 'webkit';
  const browser = await t.open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, mobile: touch, touch });
  const first = await testToResult(t, browser, 'record, first test');
  if (first.missed.length === 0) throw new Failure('the test plan missed no sign');
  if (first.listed.keys.join('') !== first.missed.join('')) {
    throw new Failure(`the result lists ${first.listed.keys.join(' ')}, not the missed ${first.missed.join(' ')}`);
  }
  await browser.screenshot(path.join(t.work, 'record-result.png'));
  const second = await testToResult(t, browser, 'record, second test');
  if (second.listed.tests !== '2') throw new Failure(`after two tests the record holds ${second.listed.tests}`);
  // The sign missed most comes first; of signs missed as often, any may.
  const misses = [...first.missed, ...second.missed];
  const count = (letter) => misses.filter((l) => l === letter).length;
  const most = Math.max(...misses.map(count));
  const expectTwo = (seen, what) => {
    if (seen.tests !== '2' || seen.chart !== 'Tries per test: 23, 23' || count(seen.most[0]) !== most) {
      throw new Failure(`${what}: Progress shows ${JSON.stringify(seen)}, not two tests of 23 tries with a sign ` +
        `missed ${most} times first (missed: ${misses.join(' ')})`);
    }
  };
  expectTwo(await openProgress(browser, '#result a[href="#progress"]'), 'after two tests');
  await browser.screenshot(path.join(t.work, 'record-progress.png'));

  // "Study these": the study sheet with just the signs missed in the last test.
  const study = new URL(second.listed.study);
  await browser.open(study.href);
  const sheet = await waitUntil(browser, 'the study sheet of the missed signs', () => document.documentElement.dataset.sheet === 'ready' &&
    [...document.querySelectorAll('#sheet li')].filter((item) => !item.hidden).map((item) => item.querySelector('.letter').textContent), [], Boolean);
  if (sheet.join('') !== second.missed.join('')) throw new Failure(`"Study these" shows ${sheet.join(' ')}, not ${second.missed.join(' ')}`);

  // Kept through a reload with the server gone (the help panel's link to Progress).
  const helpProgress = async (what) => {
    await load(t, browser, 'review', what);
    await browser.tap('#help-button');
    await waitUntil(browser, 'help opens', () => !document.getElementById('help').hidden, [], Boolean);
    return openProgress(browser, '#progress-link');
  };
  await waitUntil(browser, 'the service worker controls the page',
    () => navigator.serviceWorker.ready.then(() => Boolean(navigator.serviceWorker.controller)), [], Boolean);
  t.server.offline = true;
  expectTwo(await helpProgress('record, offline reload'), 'after an offline reload');
  t.server.offline = false;
  browser.found = browser.found.filter((problem) => !/ERR_EMPTY_RESPONSE|NetworkError|network error/i.test(problem));

  // Another copy of the page, in another folder of the server, keeps its own.
  const other = await (async () => {
    await browser.open(new URL('second-copy/', t.url).href);
    await browser.tap('#help-button');
    await waitUntil(browser, 'help opens', () => !document.getElementById('help').hidden, [], Boolean);
    return openProgress(browser, '#progress-link');
  })();
  if (other.tests !== '0') throw new Failure(`a second copy of the page shows ${other.tests} tests of the first's record`);

  // Forget clears it, a reload finds none.
  await helpProgress('record, before forgetting');
  await browser.tap('#forget');
  await waitUntil(browser, 'Forget my record clears it', progressShown, [], (seen) => seen && seen.tests === '0');
  expectNone(await helpProgress('record, after forgetting'), 'after Forget');

  // A record that is not one: set aside with a notice; the page plays on.
  await browser.evaluate((key) => localStorage.setItem(key, '{"kind":"kerbwise-record","tests":[{"when":'), 'kerbwise record /');
  const planted = await helpProgress('record, corrupt');
  if (planted.tests !== '0' || !/set aside/.test(planted.notice || '')) throw new Failure(`a corrupt record shows ${JSON.stringify(planted)}`);
  const kept = await browser.evaluate(() => Object.keys(localStorage).filter((key) => key.includes('set aside')).length);
  if (kept !== 1) throw new Failure(`the corrupt record was set aside ${kept} times`);
  t.log(`record: missed ${first.missed.join(' ')} and ${second.missed.join(' ')}; kept through reloads, per copy, forgotten, a corrupt one set aside`);
}

function expectNone(seen, what) {
  if (seen.tests !== '0' || seen.chart !== null) throw new Failure(`${what}: Progress shows ${JSON.stringify(seen)}`);
}

// A phone of 320×480 with its own keyboard up at the name prompt, the page resized to what the
// keyboard leaves (320×264): the screen stays at least 200 px wide and whole in the room, with
// Type and the page's buttons beside it; with the keyboard down again the keys come back.
async function keyboardUp(t) {
  const touch = t.engine !== 'webkit';
  const browser = await t.open({ viewport: { width: 320, height: 480 }, deviceScaleFactor: 2, mobile: touch, touch });
  const { expected } = await load(t, browser, 'test', 'keyboard up');
  await play(t, browser, expected, 'keyboard up', async () => {}, {
    steps: expected.candidates[0].steps.findIndex((step) => step.wait === 'line') + 1,
    // The name typed, not yet ended with Enter.
    perform: async (_browser, action) => {
      if (action.how === 'type') await browser.type(action.what);
      else if (action.what !== 'Enter') await browser.press(action.what);
    },
  });
  await browser.viewport(320, 264);
  const seen = await waitUntil(browser, 'at 320×264 the screen keeps its room', readLayout, [], (layout) =>
    layout.room[1] === 264 && layout.screen.width >= 200 && layout.screen.bottom <= 264 + 0.5 &&
    layoutFaults(layout, { screen: [200, 150] }, 'line').length === 0);
  await browser.screenshot(path.join(t.work, 'keyboard-up-320x264.png'));
  await browser.viewport(320, 480);
  await waitUntil(browser, 'at 320×480 again the on-screen keys are back', () =>
    !document.getElementById('controls').classList.contains('without-keys') || !matchMedia('(pointer: coarse)').matches, [], Boolean);
  t.log(`keyboard up: at 320×264 the screen is ${seen.screen.width.toFixed(0)}×${seen.screen.height.toFixed(0)}`);
}

// One press of the on-screen Esc at the answer wait leaves the list; the second restarts.
async function touchEsc(t) {
  const touch = t.engine !== 'webkit';
  const browser = await t.open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, mobile: touch, touch });
  const { expected } = await load(t, browser, 'esc', 'on-screen Esc');
  let step = null;
  await play(t, browser, expected, 'on-screen Esc', async (now) => {
    step = now;
  }, {
    perform: async (_browser, action) => {
      if (step.wait !== 'answers' || action.what !== 'Escape') return perform(browser, action);
      await showKeys(browser);
      await tapKeyApart(browser, 'Esc');
      await waitUntil(browser, 'the on-screen Esc asks to be pressed again', (selector) => {
        const key = document.querySelector(selector);
        return Boolean(key && key.textContent === 'Esc?');
      }, [keyByLabel('Esc')], Boolean);
      await waitForPage(t, browser, expected, [step.page], 'the list after one on-screen Esc');
      await browser.tap(keyByLabel('Esc'));
    },
  });
}

// Two fingers that overlap, the second landing before the first lifts: the first key to lift
// answers the wait, and the second, a key of a wait that is over, sends nothing. Test and
// Review touched at once give the test, with nothing typed at its name prompt.
async function twoTouches(t) {
  const browser = await t.open({ viewport: { width: 390, height: 844 }, mobile: true, touch: true });
  const { expected } = await load(t, browser, 'touches', 'two touches');
  const cdp = await browser.context.newCDPSession(browser.page);
  const touches = async (_browser, action) => {
    if (action.how !== 'touches') return perform(browser, action);
    // Where the keys are before the first finger lands: they stay until all have lifted.
    const targets = [];
    for (const [id, label] of action.what.split(' ').entries()) {
      const { x, y } = await centreOf(browser, keyByLabel(label));
      targets.push({ x, y, id });
    }
    for (let i = 1; i <= targets.length; i++) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: targets.slice(0, i) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  await play(t, browser, expected, 'two touches', async () => {}, { perform: touches });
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
    const bar = document.getElementById('controls').getBoundingClientRect();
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

// The study sheet as a teacher finds it: offered in the help panel, drawn in the browser by
// the trainer's core, each picture saved as the export's own PNG file (the zip's signs/), and
// printed on A4 and Letter as printed_sheet.mjs requires (Chromium and Firefox). Served, it is
// opened with the server gone, from the worker's copy.
async function studySheet(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  await browser.open(t.url);
  await browser.tap('#help-button');
  const link = await waitUntil(browser, 'the help panel shows the study sheet\'s link', () => {
    const found = document.getElementById('sheet-link');
    if (!found) return null;
    const box = found.getBoundingClientRect();
    return { text: found.textContent, href: found.href, shown: box.width > 0 && box.height > 0 };
  }, [], (value) => value && value.shown);
  if (link.text !== 'Study sheet') throw new Failure(`the help panel's link says "${link.text}"`);
  if (t.origin === 'served') {
    await waitUntil(browser, 'the service worker controls the page',
      () => navigator.serviceWorker.ready.then(() => Boolean(navigator.serviceWorker.controller)), [], Boolean);
    t.server.offline = true;
  }
  await browser.open(link.href);
  const state = await waitUntil(browser, 'the study sheet is drawn',
    () => document.documentElement.dataset.sheet || '', [], Boolean, 30);
  const shown = await browser.evaluate(() => ({
    status: document.getElementById('sheet-status').textContent,
    print: !document.getElementById('print').hidden,
  }));
  await browser.screenshot(path.join(t.work, 'sheet.png'));
  if (state !== 'ready') throw new Failure(`the study sheet was not drawn: "${shown.status}"`);
  if (!shown.print || !shown.status.startsWith('Print it')) {
    throw new Failure(`the drawn sheet offers no Print button or says "${shown.status}"`);
  }
  const signs = await browser.evaluate(readSheetInPage);
  const exported = path.join(t.site, 'signs');
  const failures = [];

  // Each sign's link saves its picture: the export's file, pixel for pixel, under its name.
  const samePixels = (bytes, file) => {
    const saved = PNG.sync.read(bytes);
    const expected = PNG.sync.read(fs.readFileSync(path.join(exported, file)));
    return saved.width === expected.width && saved.height === expected.height && saved.data.equals(expected.data);
  };
  for (const [i, sign] of signs.entries()) {
    const save = await browser.evaluate(async (n) => {
      const found = document.querySelectorAll('li')[n].querySelector('a.save');
      if (!found) return null;
      const bytes = new Uint8Array(await (await fetch(found.href)).arrayBuffer());
      let text = '';
      for (const byte of bytes) text += String.fromCharCode(byte);
      return { name: found.getAttribute('download'), bytes: btoa(text) };
    }, i);
    if (!save) failures.push(`${sign.caption}: no link saves its picture`);
    else if (save.name !== sign.file) failures.push(`${sign.caption}: saved as "${save.name}", not ${sign.file}`);
    else if (!samePixels(Buffer.from(save.bytes, 'base64'), sign.file)) {
      failures.push(`${sign.caption}: the saved picture is not the export's ${sign.file}`);
    }
  }
  if (t.engine === 'chromium') {
    const [download] = await Promise.all([browser.page.waitForEvent('download'), browser.page.click('li a.save')]);
    const saved = path.join(t.work, 'saved-' + download.suggestedFilename());
    await download.saveAs(saved);
    if (download.suggestedFilename() !== signs[0].file || !samePixels(fs.readFileSync(saved), signs[0].file)) {
      failures.push(`a click on the first sign's link saved ${download.suggestedFilename()}, not the export's ${signs[0].file}`);
    }
  }

  // WebKit's WebDriver cannot print.
  for (const format of browser.pdf ? ['A4', 'Letter'] : []) {
    const pdf = path.join(t.work, `sheet-${format}.pdf`);
    await browser.pdf(pdf, format);
    const printed = checkPrintedSheet(pdf, signs, exported, t.work);
    failures.push(...printed.failures);
    t.figures[`ink${format}`] = Math.round(printed.ink * 1000) / 1000;
  }
  if (failures.length > 0) throw new Failure(failures.join('; '));
  t.log(`study sheet: ${signs.length} signs drawn, saved${browser.pdf ? ' and printed' : ''}; pages in ${t.work}`);
}

// The picture index.html carries, shown until the trainer presents its first frame, is that
// frame: the first thing but black the canvas shows is the same picture, pixel for pixel.
async function firstPicture(t) {
  const html = fs.readFileSync(path.join(t.site, 'index.html'), 'utf8');
  const found = /<img id="first-picture"[^>]* src="data:image\/png;base64,([^"]+)"/.exec(html);
  if (!found) throw new Failure('index.html carries no first picture');
  const png = PNG.sync.read(Buffer.from(found[1], 'base64'));
  const { palette } = t.expect('review', hundredthsNow(), hundredthsNow());
  const picture = Buffer.from(pageFromPixels(png.data, png.width, png.height, png.width, png.height, palette));
  const browser = await t.open({ viewport: { width: 390, height: 844 } });
  await browser.open(t.url);
  const first = await waitUntil(browser, 'the canvas shows a picture', readCanvasInPage,
    [png.width, png.height, palette], (reading) => Buffer.from(reading.pixels, 'base64').some((colour) => colour !== 0));
  const shown = Buffer.from(first.pixels, 'base64');
  if (!shown.equals(picture)) {
    const stem = path.join(t.work, 'first-picture');
    writePage(stem + '-inline.png', png.width, png.height, picture, palette);
    writePage(stem + '-canvas.png', png.width, png.height, shown, palette);
    throw new Failure(`the canvas's first frame is not the picture index.html carries (${stem}-*.png)`);
  }
  const left = await browser.evaluate(() => document.getElementById('first-picture') === null);
  if (!left) throw new Failure('the first picture is still there after the trainer\'s first frame');
}

// The site at /held/, its page script and its trainer held back by the server until `release`
// says so, as on a slow network: the first picture shows long before either runs.
function heldLoad(t, browser) {
  const release = {};
  for (const part of ['page', 'trainer']) {
    t.server.held[part] = new Promise((resolve) => {
      release[part] = resolve;
    });
  }
  const opened = browser.open(t.server.origin + '/held/');
  opened.catch(() => {});  // awaited once the page's script is released
  return { release, opened };
}

const statusText = () => document.getElementById('status').textContent;
const firstPicturePlaced = () => Boolean(document.querySelector('#first-picture.placed'));

// Keys pressed while the first picture shows and the trainer has not started: kept, as many as
// the trainer's type-ahead buffer holds, the status line saying so, the next refused in words,
// and the kept ones handed to the trainer as if typed in the title's pause, once the help
// opened meanwhile has closed. An R pressed before even the page's script runs starts the
// review.
async function earlyKeys(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  const { release, opened } = heldLoad(t, browser);
  await waitUntil(browser, 'early keys: the first picture in its place', firstPicturePlaced, [], Boolean);
  const most = await browser.evaluate(() => Number(document.getElementById('first-picture').dataset.typeAhead));
  if (!(most > 1)) throw new Failure(`the page keeps ${most} keys while the trainer starts`);
  await browser.press('r');
  await waitUntil(browser, 'early keys: an R kept before the page script runs', statusText, [],
    (text) => text === 'Starting: 1 key kept');
  release.page();
  await opened;
  await waitUntil(browser, 'early keys: the page script runs', () => typeof self.kerbwise.createBridge, [],
    (type) => type === 'function');
  for (let i = 1; i < most; i++) await browser.press('x');
  await waitUntil(browser, 'early keys: as many kept as the trainer holds', statusText, [],
    (text) => text === `Starting: ${most} keys kept`);
  await browser.press('x');
  await waitUntil(browser, 'early keys: one more refused', () => [document.getElementById('status').textContent,
    document.getElementById('spoken').textContent], [],
  ([shown, said]) => shown === `Starting: ${most} kept, 1 refused` &&
    said === `KERBWISE is starting: ${most} keys kept for it, no more until it runs; 1 key refused.`);
  // The help, opened before the trainer comes, holds the kept keys until it closes.
  await browser.evaluate(() => document.getElementById('help-button').click());
  release.trainer();
  await waitUntil(browser, 'early keys: the trainer at its title, the help open', () => ({
    banner: window.Module && Module.page ? Module.page.textRows[0] : '',
    help: !document.getElementById('help').hidden }), [], (page) => page.banner === '   KERBWISE' && page.help, 20);
  await browser.press('Escape');
  await waitUntil(browser, 'early keys: the R kept starts the review', () => ({
    kind: window.Module && Module.page ? Module.page.lastHint.kind : '',
    status: document.getElementById('status').textContent }), [],
  (page) => page.kind === 'review' && !page.status.startsWith('Starting'), 20);
}

// Nothing the page shows moves once shown: loaded slowly (its script and the trainer held back),
// at a phone's size and a desktop's, Chromium reports no layout shift up to the menu.
async function noLayoutShift(t) {
  for (const [width, height, touch] of [[390, 844, true], [1280, 800, false]]) {
    const browser = await t.open({ viewport: { width, height }, touch });
    const { release, opened } = heldLoad(t, browser);
    await waitUntil(browser, `layout at ${width}x${height}: the first picture`, firstPicturePlaced, [], Boolean);
    release.page();
    await opened;
    await waitUntil(browser, `layout at ${width}x${height}: the page laid out`,
      () => document.getElementById('app').classList.contains('laid-out'), [], Boolean);
    release.trainer();
    await waitUntil(browser, `layout at ${width}x${height}: the menu`,
      () => window.Module && Module.page ? Module.page.lastHint.kind : '', [], (kind) => kind === 'menu', 20);
    const shifts = await browser.evaluate(() => {
      const observer = new PerformanceObserver(() => {});
      observer.observe({ type: 'layout-shift', buffered: true });
      const entries = observer.takeRecords();
      observer.disconnect();
      return entries.map((entry) => ({ value: entry.value, at: Math.round(entry.startTime),
        moved: entry.sources.map((source) => (source.node && (source.node.id || source.node.nodeName)) || '?') }));
    });
    if (shifts.length > 0) throw new Failure(`at ${width}x${height} the page shifted: ${JSON.stringify(shifts)}`);
  }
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
  { name: 'touch_answers', engines: all, origins: ['served'], run: touchAnswers },
  { name: 'touch_esc', engines: all, origins: ['served'], run: touchEsc },
  { name: 'lesson', engines: all, origins: ['served'], run: lessonAfterMiss },
  { name: 'record', engines: all, origins: ['served'], run: recordKept },
  { name: 'keyboard_up', engines: ['chromium', 'firefox'], origins: ['served'], run: keyboardUp },
  // Two touches at once need Chromium's protocol.
  { name: 'two_touches', engines: ['chromium'], origins: ['served'], run: twoTouches },
  { name: 'narrowest', engines: ['webkit'], origins: ['served'], run: narrowest },
  { name: 'frozen_tab', engines: ['chromium'], origins: ['file'], run: frozenTab },
  { name: 'measured', engines: ['chromium'], origins: ['served'], run: measured },
  { name: 'first_picture', engines: all, origins: both, run: firstPicture },
  // WebKit's driver waits for the load event, which a held-back trainer holds back too.
  { name: 'early_keys', engines: ['chromium', 'firefox'], origins: ['served'], run: earlyKeys },
  // Layout shifts are reported by Chromium alone.
  { name: 'no_layout_shift', engines: ['chromium'], origins: ['served'], run: noLayoutShift },
  { name: 'keyboard_alone', engines: all, origins: ['served'], run: keyboardAlone },
  { name: 'access_rooms', engines: all, origins: ['served'], run: accessRooms },
  { name: 'study_sheet', engines: all, origins: both, run: studySheet },
];

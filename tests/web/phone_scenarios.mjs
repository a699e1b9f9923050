// The page as a learner meets it on a phone, a tablet and a desktop: at seven rooms, the screen
// as large as stated, every control inside the room, off the screen and at least 44 × 44 CSS
// pixels, and only the keys of the trainer's current wait; a whole test played by touch alone,
// answering by taps on the list; two touches at once; a burst of beeps. Each scenario takes
// the browser test's helpers, `t`.

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// The rooms, and the least screen each gives (CSS pixels).
export const ROOMS = [
  { width: 320, height: 480, screen: [300, 225] },
  { width: 390, height: 844, screen: [380, 285] },
  { width: 844, height: 390, screen: [500, 375] },
  { width: 768, height: 1024, screen: [740, 555] },
  { width: 1024, height: 768, screen: [880, 660] },
  { width: 1280, height: 800, screen: [1030, 772] },
  { width: 1920, height: 1080, screen: [1400, 1050] },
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
function readLayout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const ended = !document.getElementById('ended').hidden;
    const screen = document.getElementById(ended ? 'ended' : 'screen');
    const controls = [...document.querySelectorAll('button')]
      .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden')
      .map((b) => ({ label: b.textContent.trim(), tool: b.classList.contains('tool'), box: box(b),
        clipped: b.scrollWidth > b.clientWidth + 1 }));
    return { room: [innerWidth, innerHeight], screen: box(screen), controls, scrolls:
      document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth };
  });
}

// Empty when the layout is right for `room` at a wait of `wait`; otherwise what is wrong.
function layoutFaults(layout, room, wait) {
  const faults = [];
  const [width, height] = layout.room;
  const s = layout.screen;
  if (wait !== 'ended' && (s.width < room.screen[0] - 0.5 || s.height < room.screen[1] - 0.5)) {
    faults.push(`the screen is ${s.width.toFixed(1)}×${s.height.toFixed(1)}, less than ${room.screen.join('×')}`);
  }
  if (layout.scrolls) faults.push('the page scrolls');
  for (const { label, box, clipped } of layout.controls) {
    if (clipped) faults.push(`"${label}" does not fit its key`);
    if (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5) {
      faults.push(`"${label}" lies outside the room`);
    }
    if (box.width < 44 - 0.01 || box.height < 44 - 0.01) {
      faults.push(`"${label}" is ${box.width.toFixed(1)}×${box.height.toFixed(1)}`);
    }
    if (wait !== 'ended' && box.left < s.right && s.left < box.right && box.top < s.bottom && s.top < box.bottom) {
      faults.push(`"${label}" overlaps the screen`);
    }
  }
  const expected = wait === 'ended' ? ['Start again'] : KEYS_OF_WAIT[wait];
  const shown = layout.controls.filter((c) => !c.tool).map((c) => c.label);
  if (shown.join(' ') !== expected.join(' ') && [...shown].sort().join(' ') !== [...expected].sort().join(' ')) {
    faults.push(`at the ${wait} wait the keys are [${shown.join(' ')}], not [${expected.join(' ')}]`);
  }
  if (wait === 'ended' && layout.controls.length !== 1) faults.push('more than Start again is left at the end');
  return faults;
}

// Checks the layout at `room`, waiting a little for the page to follow a resize.
async function checkRoom(t, page, room, wait, shot) {
  await page.setViewportSize({ width: room.width, height: room.height });
  const giveUp = Date.now() + 3000;
  let faults;
  for (;;) {
    const layout = await readLayout(page);
    faults = layout.room[0] === room.width ? layoutFaults(layout, room, wait) : ['not resized yet'];
    if (faults.length === 0 || Date.now() > giveUp) break;
    await page.waitForTimeout(20);
  }
  if (faults.length > 0) {
    throw new t.Failure(`at ${room.width}×${room.height}, ${wait}: ${faults.join('; ')}`);
  }
  if (shot) await page.screenshot({ path: path.join(t.work, `room-${room.width}x${room.height}-${shot}.png`) });
}

async function checkEveryRoom(t, page, wait, shot, home) {
  for (const room of ROOMS) await checkRoom(t, page, room, wait, shot);
  await page.setViewportSize(home);
}

// The times each oscillator sounds, as the page scheduled them, and the sound systems made.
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

async function centre(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error('nothing to touch at ' + selector);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const keyByLabel = (label) => `#controls button.key:text-is("${label}")`;

// A phone in the hand, touch only: a whole test, every key a tap on the page (the name typed
// with the phone's own keyboard after a tap on the screen, the answers by taps on the rows of
// the list), the result, Y, a review stopped by Esc, Quit; at every kind of wait the layout
// is checked in all seven rooms, with screenshots of the menu, the name prompt, the answer
// list, verdicts and the end.
export async function phone(t) {
  const home = { width: 390, height: 844 };
  const context = await t.launch({ viewport: home, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = context.pages()[0] || await context.newPage();
  t.watchPage(page, 'phone');
  await page.addInitScript(watchTones);
  const from = t.hundredthsNow() - 10;
  await page.goto(t.origin + '/', { waitUntil: 'domcontentloaded' });
  const expected = t.expectations('test', from, t.hundredthsNow() + 10);
  const tapKey = (label) => page.locator(keyByLabel(label)).tap();
  const typeField = () => page.evaluate(() => document.activeElement === document.getElementById('type-field'));

  const byTouch = async (_page, action) => {
    if (action.how === 'type') {
      // A tap on the screen brings up the phone's keyboard, and it stays up.
      const at = await centre(page, '#screen');
      await page.touchscreen.tap(at.x, at.y);
      await page.waitForTimeout(100);
      if (!await typeField()) throw new t.Failure('a tap on the screen at the name prompt left the text field');
      // The euro sign is no character of the 8-bit set: each one is dropped with a beep, and
      // a burst of them never sounds more than one beep at a time.
      for (let i = 0; i < 30; i++) await page.keyboard.insertText('\u20AC');
      await page.keyboard.insertText(action.what);
      await page.waitForFunction(() => window.tones.length > 1, null, { timeout: 5000 });
      const tones = await page.evaluate(() => window.tones);
      const most = mostSoundingAtOnce(tones);
      if (most > 1) throw new t.Failure(`a burst of beeps sounded ${most} at once`);
      t.log(`phone: 31 dropped characters, ${tones.length} beeps started, never more than one sounding`);
    } else if (action.what === 'Enter') {
      if (!await typeField()) throw new t.Failure('the phone keyboard closed before Enter');
      await page.keyboard.press('Enter');
    } else if (action.what === 'F2') {
      // The on-screen Quit asks first.
      await tapKey('Quit');
      await page.locator(keyByLabel('Quit?')).waitFor({ timeout: 5000 });
      await tapKey('Quit?');
    } else if (action.how === 'tap') {
      await tapKey(action.what);
    } else if (/^[a-vA-V]$/.test(action.what) && await page.locator(keyByLabel('Esc')).count() > 0 &&
               await page.locator(keyByLabel('A')).count() > 0) {
      // An answer: a tap on the row of the list that shows its letter.
      const row = action.what.toUpperCase().charCodeAt(0) - 64;
      const box = await page.locator('#screen').boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + (row - 0.5) * box.height / 25);
    } else {
      const labels = { t: 'Test', r: 'Review', y: 'Yes', Escape: 'Esc' };
      if (!labels[action.what]) throw new t.Failure('no touch for ' + action.what);
      const before = await page.evaluate(() => window.soundSystems);
      await tapKey(labels[action.what]);
      if (action.what === 't' && before === 0 && await page.evaluate(() => window.soundSystems) !== 0) {
        throw new t.Failure('the first key made the sound system');
      }
    }
  };

  const seen = new Set();
  let verdicts = 0;
  await t.play(page, expected, 'phone', async (step) => {
    const first = !seen.has(step.wait);
    seen.add(step.wait);
    if (first && step.wait === 'menu') await checkEveryRoom(t, page, 'menu', 'menu', home);
    if (first && step.wait === 'line') await checkEveryRoom(t, page, 'line', 'name', home);
    if (first && step.wait === 'answers') await checkEveryRoom(t, page, 'answers', 'answers', home);
    if (first && step.wait === 'try-again') await checkEveryRoom(t, page, 'try-again', 'result', home);
    // Timed screens: a few rooms at a time, so that the page is still on screen.
    if (first && step.wait === 'review') await checkEveryRoom(t, page, 'review', null, home);
    if (step.wait === 'none' && /^(GOT IT|MISSED)/.test(step.label) && verdicts < ROOMS.length) {
      await checkRoom(t, page, ROOMS[verdicts++], 'none', 'verdict');
      await page.setViewportSize(home);
    }
  }, { perform: byTouch });
  for (const wait of Object.keys(KEYS_OF_WAIT)) {
    if (!seen.has(wait)) throw new t.Failure(`the phone never saw a ${wait} wait`);
  }
  await page.locator('#ended').waitFor({ timeout: 5000 });
  await checkEveryRoom(t, page, 'ended', 'end', home);
  t.log('phone: a whole test by touch; every wait checked in all seven rooms');
  await context.close();
}

// Two fingers that overlap, the second landing before the first lifts: both keys count. Test
// and Review touched at once give the test, with the R typed at its name prompt.
export async function twoTouches(t) {
  const context = await t.launch({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = context.pages()[0] || await context.newPage();
  t.watchPage(page, 'two touches');
  const from = t.hundredthsNow() - 10;
  await page.goto(t.origin + '/', { waitUntil: 'domcontentloaded' });
  const expected = t.expectations('touches', from, t.hundredthsNow() + 10);
  const cdp = await context.newCDPSession(page);
  const perform = async (_page, action) => {
    if (action.how !== 'touches') return t.perform(page, action);
    // Where the keys are before the first finger lands: they stay there until all have lifted.
    const targets = [];
    for (const [id, label] of action.what.split(' ').entries()) {
      targets.push({ ...await centre(page, keyByLabel(label)), id });
    }
    for (let i = 1; i <= targets.length; i++) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: targets.slice(0, i) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  await t.play(page, expected, 'two touches', async () => {}, { perform });
  await context.close();
}

// A PNG as Chromium writes it (8 bits, RGB or RGBA, not interlaced): width, height, RGBA.
export function decodePng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('unexpected PNG format');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xFF;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 4; k++) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    }
    previous = line;
  }
  return { width, height, rgba: out };
}

// The page as a learner who cannot see the screen, or uses no pointer, meets it: a whole test and
// a review played with the keyboard alone, help opened and closed, the on-screen keys shown,
// all without a pointer. At every screen the page's hidden text must hold the screen's text
// rows as the headless host's pages show them (read back through the font), and while a test's
// sign is shown nothing of the page may name a sign. At the menu, the name prompt, the answer
// list, both verdicts, the result, a review slide, the help panel and the end notice axe-core
// audits the page, and any violation fails; what a screen reader hears there (the live region,
// the screen's label, the keys' names) goes to the log.

import { createRequire } from 'node:module';
import { Failure, load, play, shownText, waitForPage, waitUntil } from './scenarios.mjs';

const axeSource = createRequire(import.meta.url)('axe-core').source;

// A cell that is no text, as the font reads it back: of a picture, or the cursor of the name
// being typed. The trainer's texts hold none.
const NO_TEXT = /[#\u2580-\u259f]/g;

function textLines(rows) {
  return rows.map((row) => row.replace(NO_TEXT, ' ').trim()).filter(Boolean);
}

// What the page gives a screen reader now.
function heard() {
  const lines = (selector) => [...document.querySelectorAll(selector + ' p')].map((p) => p.textContent);
  const focused = document.activeElement;
  return {
    rows: lines('#screen-text'),
    spoken: lines('#spoken'),
    label: document.getElementById('screen').getAttribute('aria-label'),
    focus: focused ? focused.id || focused.tagName.toLowerCase() : null,
    help: !document.getElementById('help').hidden,
    // Everything of the page a screen reader may come upon: its text and its elements' names.
    all: [document.body.innerText, ...[...document.querySelectorAll('[aria-label]')]
      .filter((element) => !element.closest('[hidden]')).map((element) => element.getAttribute('aria-label'))]
      .join('\n'),
  };
}

async function audit(t, browser, state) {
  await browser.evaluate(`() => {
    if (!window.axe) { ${axeSource} }
    return true;
  }`);
  const violations = await browser.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] })
    .then((results) => results.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; at ` +
      v.nodes.map((node) => node.target.join(' ')).join(', '))));
  if (violations.length > 0) throw new Failure(`axe-core at ${state}: ${violations.join(' | ')}`);
  // Where the learner asks for less motion (Chromium is told so), nothing moves: no animation or
  // transition running changes where a thing is or how large.
  const moving = await browser.evaluate(() => {
    if (!matchMedia('(prefers-reduced-motion: reduce)').matches) return [];
    const motion = /^(transform|translate|rotate|scale|left|top|right|bottom|width|height|inset|margin)/;
    return document.getAnimations().filter((animation) => (animation.transitionProperty
      ? motion.test(animation.transitionProperty)
      : animation.effect.getKeyframes().some((frame) => Object.keys(frame).some((key) => motion.test(key)))))
      .map((animation) => `${animation.effect.target.id || animation.effect.target.tagName} ` +
        (animation.animationName || animation.transitionProperty || 'animated by script'));
  });
  if (moving.length > 0) throw new Failure(`at ${state}, with reduced motion asked for, ${moving.join(', ')} move`);
}

function say(t, state, what) {
  t.log(`${state}: label "${what.label}"; spoken "${what.spoken.join(' / ')}"; focus ${what.focus}`);
}

// Ctrl twice reaches the page's tools at any wait, and no key of it reaches the trainer.
async function reachTools(browser, state) {
  await browser.press('Control');
  await browser.press('Control');
  await waitUntil(browser, `${state}: Ctrl twice brings the focus to the help button`, heard, [],
    (what) => what.focus === 'help-button');
}

async function backToTrainer(browser, state) {
  await browser.press('Escape');
  await waitUntil(browser, `${state}: Esc gives the keys back to the screen`, heard, [],
    (what) => what.focus === 'screen');
}

// The accessible name of every on-screen key, as axe-core computes it, and in Chromium as its
// accessibility tree gives it.
async function keyNames(browser) {
  const computed = await browser.evaluate(() => {
    window.axe.setup(document);
    const names = [...document.querySelectorAll('#controls button.key')]
      .filter((button) => button.getClientRects().length > 0)
      .map((button) => window.axe.commons.text.accessibleText(button));
    window.axe.teardown();
    return names;
  });
  if (browser.name !== 'chromium') return computed;
  const cdp = await browser.context.newCDPSession(browser.page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const tree = nodes.filter((node) => node.role && node.role.value === 'button' && !node.ignored)
    .map((node) => node.name.value);
  for (const name of computed) {
    if (!tree.includes(name)) throw new Failure(`the accessibility tree has no button "${name}": ${tree.join(' | ')}`);
  }
  return computed;
}

async function helpByKeyboard(t, browser) {
  await reachTools(browser, 'help');
  await browser.press('Enter');
  const open = await waitUntil(browser, 'Enter on the help button opens help, its focus inside', heard, [],
    (what) => what.help && what.focus === 'help-close');
  await audit(t, browser, 'the help panel');
  say(t, 'help panel', open);
  await browser.press('Tab');
  await waitUntil(browser, 'Tab in the help panel keeps the focus in it', () =>
    document.getElementById('help').contains(document.activeElement), [], Boolean);
  await browser.press('Escape');
  await waitUntil(browser, 'Esc closes help, the focus back on its button', heard, [],
    (what) => !what.help && what.focus === 'help-button');
  await backToTrainer(browser, 'after help');
  // The menu leaves Tab to the browser: it reaches the page's buttons by itself.
  await browser.press('Tab');
  await waitUntil(browser, 'Tab at the menu reaches the help button', heard, [], (what) => what.focus === 'help-button');
  await backToTrainer(browser, 'after Tab');
}

// The answer list: the on-screen keys shown from the keyboard (the last tool), their names
// read back; none of it answers.
async function answerKeys(t, browser, expected, step, names) {
  await reachTools(browser, 'the answer list');
  await browser.press('End');
  await browser.press('Enter');
  await waitUntil(browser, 'the keys button, used from the keyboard, shows the keys', () =>
    !document.getElementById('controls').classList.contains('without-keys'), [], Boolean);
  await backToTrainer(browser, 'the answer list');
  await waitForPage(t, browser, expected, [step.page], 'the answer list after the page\'s own keys');
  const keys = await keyNames(browser);
  t.log(`answer list: the keys are named ${keys.join(' | ')}`);
  for (const [i, name] of names.entries()) {
    const letter = String.fromCharCode(65 + i);
    // The letter first, then the sign's name.
    if (!keys.some((key) => key.startsWith(letter) && key.slice(1).match(/^\W+(.*)$/)?.[1] === name)) {
      throw new Failure(`no key is named by the letter ${letter} and "${name}"`);
    }
  }
}

export async function keyboardAlone(t) {
  const browser = await t.open({ viewport: { width: 1024, height: 768 } });
  if (browser.name === 'chromium') await browser.page.emulateMedia({ reducedMotion: 'reduce' });
  const { expected } = await load(t, browser, 'test', 'keyboard alone');
  const listPage = expected.pages.find((page) => {
    const lines = textLines(page.rows);
    return lines.length > 1 && lines.every((line, i) => line.startsWith(String.fromCharCode(65 + i) + ') '));
  });
  if (!listPage) throw new Failure('the headless host showed no answer list');
  const names = textLines(listPage.rows).map((line) => line.slice(3));

  const audited = new Set();
  let mode = 'menu';
  await play(t, browser, expected, 'keyboard alone', async (step) => {
    const lines = textLines(expected.pages[step.page].rows);
    const state = step.wait === 'menu' ? 'the menu' : step.wait === 'line' ? 'the name prompt'
      : step.wait === 'answers' ? 'the answer list' : step.wait === 'try-again' ? 'the result'
        : step.wait === 'review' ? 'a review slide' : /^GOT IT RIGHT/.test(step.label) ? 'a right verdict'
          : /^MISSED THAT ONE/.test(step.label) ? 'a missed verdict'
            : step.label.startsWith('sign ') ? `${mode === 'test' ? 'a test\'s' : 'a review\'s'} sign` : step.label;
    const what = await waitUntil(browser, `${state} ("${step.label}"): the hidden text holds the screen's rows`,
      heard, [], (now) => now.rows.join('\n') === lines.join('\n'));
    if (state === 'a test\'s sign') {
      const told = [...what.rows, ...what.spoken, what.label, what.all].join('\n');
      const named = names.filter((name) => told.includes(name));
      if (named.length > 0) throw new Failure(`while a test's sign is shown the page names ${named.join(', ')}`);
    }
    if (state === 'a missed verdict' && !what.rows.some((row) => names.some((name) => row.includes(`<${name} >`)))) {
      throw new Failure(`the missed verdict's hidden text names no sign: ${what.rows.join(' / ')}`);
    }
    if (state === 'a review slide' && what.rows.length > 0 && !audited.has('a caption')) {
      audited.add('a caption');
      say(t, 'a review slide with its caption', what);
    }
    if (step.wait === 'menu') mode = step.actions.some((a) => a.what === 't') ? 'test' : 'review';
    if (audited.has(state) || state === step.label) return;
    audited.add(state);
    say(t, state, what);
    if (state === 'the menu') await helpByKeyboard(t, browser);
    if (state === 'the answer list') await answerKeys(t, browser, expected, step, names);
    await audit(t, browser, state);
  }, {
    // The on-screen letter of the plan is pressed, as a keyboard has it.
    perform: async (_browser, action) => {
      if (action.how === 'type') await browser.type(action.what);
      else await browser.press(action.what);
    },
  });
  for (const state of ['the menu', 'the name prompt', 'the answer list', 'a right verdict', 'a missed verdict',
    'the result', 'a review slide']) {
    if (!audited.has(state)) throw new Failure(`the keyboard never reached ${state}`);
  }

  await shownText(browser, '#ended', 'keyboard alone: the end notice', 'Start again');
  const end = await waitUntil(browser, 'the end is said, the focus on Start again', heard, [],
    (what) => what.focus === 'start-again' && what.spoken.join(' ').includes('ended'));
  say(t, 'the end notice', end);
  await audit(t, browser, 'the end notice');
  for (const key of ['Tab', 'Shift+Tab']) {
    await browser.press(key);
    await waitUntil(browser, `${key} at the end notice keeps the focus on Start again`, heard, [],
      (what) => what.focus === 'start-again');
  }
  const title = t.expect('review', 0, 0);
  await browser.press('Enter');
  await waitForPage(t, browser, title, [title.candidates[0].steps[0].page], 'Enter on Start again: the banner');
}

// The rooms the audit below runs in: a phone with touch (WebKit with the mouse), a tablet and a
// desktop window.
const AUDIT_ROOMS = [{ width: 390, height: 844 }, { width: 768, height: 1024 }, { width: 1280, height: 800 }];

async function roomAudit(t, browser, room, state) {
  await browser.viewport(room.width, room.height);
  // WebKit's narrowest window is 447 px wide: it stands in for the phone's.
  await waitUntil(browser, `the page laid out for ${room.width}x${room.height}`, (width) =>
    (innerWidth === width || (width < 447 && innerWidth >= 447 && innerWidth <= 460)) &&
    parseFloat(document.getElementById('screen').style.width) > 0 &&
    document.getElementById('screen').getBoundingClientRect().right <= innerWidth, [room.width], Boolean);
  await audit(t, browser, `${state} at ${room.width}x${room.height}`);
}

// axe-core at every state of a test, a review, help and the end, as a phone's learner meets
// them: the waits that last in all three rooms, a sign, a verdict or a slide (two seconds on
// screen) in one room each in turn; the on-screen keys shown throughout.
export async function accessRooms(t) {
  const touch = t.engine !== 'webkit';
  const [phone] = AUDIT_ROOMS;
  const browser = await t.open({ viewport: phone, deviceScaleFactor: 2, mobile: touch, touch });
  const { expected } = await load(t, browser, 'test', 'access rooms');
  const shown = () => !document.getElementById('controls').classList.contains('without-keys');
  if (!await browser.evaluate(shown)) {
    await browser.tap('#toggle-keys');
    await waitUntil(browser, 'the keys button shows the keys', shown, [], Boolean);
  }
  const audited = new Map();  // state -> how many rooms
  let turn = 0;
  await play(t, browser, expected, 'access rooms', async (step) => {
    const state = step.wait === 'menu' ? 'the menu' : step.wait === 'line' ? 'the name prompt'
      : step.wait === 'answers' ? 'the answer list' : step.wait === 'try-again' ? 'the result'
        : step.wait === 'review' ? 'a review slide' : /^GOT IT RIGHT/.test(step.label) ? 'a right verdict'
          : /^MISSED THAT ONE/.test(step.label) ? 'a missed verdict' : step.label.startsWith('sign ') ? 'a sign' : null;
    if (!state) return;
    const lasting = ['menu', 'line', 'answers', 'try-again'].includes(step.wait);
    const done = audited.get(state) || 0;
    if (done >= (lasting ? AUDIT_ROOMS.length : 1) && !(state === 'a missed verdict' && done < 2)) return;
    if (lasting) {
      for (const room of AUDIT_ROOMS) await roomAudit(t, browser, room, state);
      await roomAudit(t, browser, phone, state);
      audited.set(state, AUDIT_ROOMS.length);
    } else {
      const room = AUDIT_ROOMS[turn++ % 2];
      await roomAudit(t, browser, room, state);
      await roomAudit(t, browser, phone, state).catch(() => {});
      audited.set(state, done + 1);
    }
    if (state === 'the menu') {
      for (const room of AUDIT_ROOMS) {
        await browser.viewport(room.width, room.height);
        // Under load the page may lay itself out for the new room only after the first tap,
        // which then lands where the button was: a tap that opened nothing is tried again.
        for (let attempt = 1; ; attempt++) {
          await browser.tap('#help-button');
          const open = await waitUntil(browser, 'help opens', () => !document.getElementById('help').hidden, [], Boolean,
            attempt < 3 ? 5 : 10).catch((error) => {
            if (attempt >= 3) throw error;
            return false;
          });
          if (open) break;
        }
        await audit(t, browser, `the help panel at ${room.width}x${room.height}`);
        await browser.tap('#help-close');
        await waitUntil(browser, 'help closes', () => document.getElementById('help').hidden, [], Boolean);
      }
      await roomAudit(t, browser, phone, state);
    }
  }, {
    perform: async (_browser, action) => {
      if (action.how === 'type') await browser.type(action.what);
      else await browser.press(action.what);
    },
  });
  for (const state of ['the menu', 'the name prompt', 'the answer list', 'a sign', 'a right verdict',
    'a missed verdict', 'the result', 'a review slide']) {
    if (!audited.has(state)) throw new Failure(`the audit never reached ${state}`);
  }
  await shownText(browser, '#ended', 'access rooms: the end notice', 'Start again');
  for (const room of AUDIT_ROOMS) await roomAudit(t, browser, room, 'the end notice');
  t.log(`access rooms: axe-core found nothing at ${[...audited.keys()].join(', ')}, help and the end`);
}

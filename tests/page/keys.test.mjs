// The on-screen keys: which keys a wait shows, and a press's life from the finger landing to
// its lift, against the keys and waits of a trainer that records what reaches it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadPage } from './fake_page.mjs';
import { answers, menu, review, tryAgain, verdict, nameLine } from './waits.mjs';

function started(options) {
  const page = loadPage(options);
  page.start();
  return page;
}

const labels = (page, selector) => page.document.querySelectorAll(selector).map((b) => b.textContent);

describe('the keys of a wait', () => {
  const cases = [
    { wait: menu(), keys: ['Test', 'Review'], apart: ['Quit'], named: { Quit: 'Quit, ends KERBWISE' } },
    { wait: answers(), keys: answers().choices.filter((c) => !c.effect).map((c) => c.label + ' ' + c.text),
      apart: ['Esc'], named: { A: 'A, NO ENTRY', Esc: 'Esc, back to the title' } },
    { wait: nameLine(), keys: [], apart: [], type: true },
    { wait: tryAgain(), keys: ['Yes'], apart: ['No'], named: { No: 'No, ends KERBWISE' } },
    { wait: review(), keys: [], apart: ['Esc'] },
    { wait: verdict('right'), keys: [], apart: [] },
  ];
  for (const { wait, keys, apart, named = {}, type = false } of cases) {
    test(`${wait.kind} (${wait.scene})`, () => {
      const page = started();
      page.hint(wait);
      assert.deepEqual(labels(page, '#keys button.key'), keys);
      assert.deepEqual(labels(page, '#bottom button.key.apart'), apart);
      // Type, at the name prompt, beside the tools: it stays when the keys are hidden.
      assert.deepEqual(labels(page, '#bottom button.key.type'), type ? ['Type'] : []);
      for (const [label, name] of Object.entries(named)) {
        assert.equal(page.key(label).getAttribute('aria-label'), name);
      }
      assert.deepEqual(page.errors, []);
    });
  }

  test('a verdict colours the frame, and the next wait takes the colour away', () => {
    const page = started();
    page.hint(verdict('missed'));
    assert.equal(page.byId('frame').dataset.verdict, 'missed');
    page.hint(answers());
    assert.equal(page.byId('frame').dataset.verdict, '');
  });

  test('the progress line shows what the wait says of it', () => {
    const page = started();
    page.hint(answers({ progressText: '3 of 21 right · 4 tries' }));
    assert.equal(page.byId('status').textContent, '3 of 21 right · 4 tries');
  });
});

describe('a press from down to lift', () => {
  test('a key acts once, when its finger lifts on it; off it, or taken back, it sends nothing', () => {
    const page = started();
    page.hint(answers());
    page.down(page.key('B'));
    assert.deepEqual(page.trainer.keys, []);
    assert.ok(page.key('B').classList.contains('down'));
    page.up();
    assert.deepEqual(page.trainer.keys, ['b']);
    assert.ok(!page.key('B').classList.contains('down'));
    page.down(page.key('C'));
    page.up(1, { on: page.key('D') });
    page.down(page.key('C'));
    page.up(1, { on: null });
    page.down(page.key('C'));
    page.up(1, { type: 'pointercancel' });
    assert.deepEqual(page.trainer.keys, ['b']);
  });

  test('a key that ends the program acts on its second press, and the first lapses after 3 s', () => {
    const page = started();
    page.hint(tryAgain());
    page.advance(1000);
    page.tap(page.key('No'));
    assert.equal(page.key('No').textContent, 'No?');
    assert.deepEqual(page.trainer.keys, []);
    page.advance(3000);
    assert.equal(page.key('No').textContent, 'No');
    page.tap(page.key('No'));
    page.advance(200);
    page.tap(page.key('No'));
    assert.deepEqual(page.trainer.keys, ['n']);
  });

  test('a finger resting on a key while its wait ends sends nothing when it lifts', () => {
    for (const next of [[verdict('right')], [verdict('right'), tryAgain()]]) {
      const page = started();
      page.hint(answers());
      page.down(page.key('N'), 1);
      page.tap(page.key('A'), 2);
      assert.deepEqual(page.trainer.keys, ['a']);
      for (const wait of next) page.hint(wait);
      page.up(1);
      assert.deepEqual(page.trainer.keys, ['a'], `lifted at ${next.at(-1).scene}`);
    }
  });

  test('two fingers on two keys: the first to lift ends the wait, the second sends nothing', () => {
    const page = started();
    page.hint(menu());
    page.down(page.key('Test'), 1);
    page.down(page.key('Review'), 2);
    page.up(1);
    page.up(2);
    assert.deepEqual(page.trainer.keys, ['t']);
  });

  test('a new wait draws its keys at once though a finger is still down, and they answer', () => {
    const page = started();
    page.hint(answers());
    const old = page.key('A');
    page.down(old, 1);
    page.hint(verdict('missed'));
    page.hint(answers({ progressText: 'next' }));
    assert.notEqual(page.key('A'), old, 'the keys of the new list are drawn');
    assert.ok(!page.key('A').classList.contains('down'));
    page.tap(page.key('B'), 2);
    page.up(1);
    assert.deepEqual(page.trainer.keys, ['b']);
  });

  const lostLifts = {
    'the window losing the focus': (page) => page.window.dispatchEvent(new page.window.Event('blur')),
    'the tab going to the background': (page) => {
      page.document.visibilityState = 'hidden';
      page.document.dispatchEvent(new page.window.Event('visibilitychange'));
      page.document.visibilityState = 'visible';
      page.document.dispatchEvent(new page.window.Event('visibilitychange'));
    },
    'the key losing the pointer': (page) => page.fire(page.key('A'), 'lostpointercapture', { pointerId: 1 }),
  };
  for (const [how, lose] of Object.entries(lostLifts)) {
    test(`a press ended by ${how} is over: it shows no longer and its late lift sends nothing`, () => {
      const page = started();
      page.hint(answers());
      page.down(page.key('A'), 1);
      lose(page);
      assert.ok(!page.key('A').classList.contains('down'));
      // The keys are drawn again as the room changes, as they are once no finger is down.
      const before = page.key('C');
      page.window.dispatchEvent(new page.window.Event('resize'));
      assert.notEqual(page.key('C'), before);
      page.up(1);
      page.tap(page.key('B'), 2);
      assert.deepEqual(page.trainer.keys, ['b']);
    });
  }

  test('a new wait\'s Quit takes no press within a short time of being shown, nor taps that keep coming', () => {
    const page = started();
    page.hint(answers());
    page.advance(1000);
    page.tap(page.key('Esc'));
    page.advance(150);
    page.tap(page.key('Esc'));
    assert.deepEqual(page.trainer.keys, ['Escape']);
    page.hint(verdict('none'));
    page.hint(menu());
    assert.ok(page.key('Quit').classList.contains('guarded'), 'it looks held back');
    // Taps aimed at Esc go on landing on Quit, in its place, for three seconds.
    for (let t = 0; t < 3000; t += 150) {
      page.advance(150);
      page.tap(page.key('Quit'));
      assert.ok(page.key('Quit').classList.contains('guarded'));
    }
    assert.deepEqual(page.trainer.keys, ['Escape']);
    assert.equal(page.key('Quit').textContent, 'Quit');
    // A tap a moment after the last, as a learner who meant it taps again, asks and quits.
    page.advance(300);
    assert.ok(!page.key('Quit').classList.contains('guarded'));
    page.tap(page.key('Quit'));
    assert.equal(page.key('Quit').textContent, 'Quit?');
    page.advance(150);
    page.tap(page.key('Quit'));
    assert.deepEqual(page.trainer.keys, ['Escape', 'q']);
  });

  test('a key that neither ends nor throws away takes a press as soon as it is shown', () => {
    const page = started();
    page.hint(menu());
    page.tap(page.key('Test'));
    assert.deepEqual(page.trainer.keys, ['t']);
  });

  test('a press on a row of one list, lifted at the next, answers nothing', () => {
    const page = started();
    page.window.Module.page.present(new Uint8Array(320 * 200 * 4), 320, 200);
    page.window.Module.page.text(Array(25).fill(''));
    page.hint(answers());
    const canvas = page.byId('screen');
    const box = canvas.getBoundingClientRect();
    const row = answers().choices[1].row;
    const point = { x: box.left + box.width / 2, y: box.top + (row - 0.5) * box.height / 25 };
    page.down(canvas, 1, { point });
    page.up(1);
    assert.deepEqual(page.trainer.keys, ['b'], 'a row pressed and lifted answers');
    page.hint(verdict('right'));
    page.hint(answers({ progressText: 'next' }));
    page.down(canvas, 1, { point });
    page.hint(verdict('right'));
    page.hint(answers({ progressText: 'after' }));
    page.up(1);
    assert.deepEqual(page.trainer.keys, ['b']);
  });
});

describe('the keyboard', () => {
  test('keys pressed before the trainer has started reach it at its first wait, in order, as many as it keeps', () => {
    const page = loadPage({ typeAhead: 2 });
    page.keydown('r');
    page.keydown('t');
    page.keydown('x');
    assert.deepEqual(page.trainer.keys, []);
    assert.equal(page.byId('status').textContent, 'Starting: 2 kept, 1 refused');
    page.start();
    assert.deepEqual(page.trainer.keys, ['r', 't']);
  });

  test('keys typed during a verdict still reach the trainer, for Try Again', () => {
    const page = started();
    page.hint(verdict('right'));
    page.keydown('n');
    assert.deepEqual(page.trainer.keys, ['n']);
  });

  test('F2 with help open closes help and reaches the trainer, which no longer waits', () => {
    for (const shift of [false, true]) {
      const page = started();
      page.hint(nameLine());
      page.byId('help-button').click();
      assert.equal(page.byId('help').hidden, false);
      page.keydown('x');
      assert.deepEqual(page.trainer.keys, [], 'help keeps other keys');
      page.keydown('F2', { shiftKey: shift });
      assert.equal(page.byId('help').hidden, true);
      assert.deepEqual(page.trainer.keys, ['F2']);
      assert.deepEqual(page.trainer.holds, [1, 0]);
    }
  });

  test('Esc in a review shows at once on its key that the review stops after the sign', () => {
    const page = started();
    page.hint(review());
    page.keydown('Escape');
    assert.equal(page.key('Esc').textContent, 'Stopping');
    assert.deepEqual(page.trainer.keys, ['Escape']);
  });
});

// The screen as text for a screen reader: the rows, the screen's name, and what is said as the
// screens change.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadPage } from './fake_page.mjs';
import { answers, nameLine, review, verdict } from './waits.mjs';

function reading() {
  const page = loadPage();
  page.start();
  const show = async (hint, rows) => {
    page.window.Module.page.text(rows);
    page.hint(hint);
    await page.settle();
  };
  const paragraphs = (id) => page.byId(id).children.map((p) => p.textContent);
  return { page, show, rows: () => paragraphs('screen-text'), said: () => paragraphs('spoken'),
    label: () => page.byId('screen').getAttribute('aria-label') };
}

test('the list: its rows, the screen named with the progress, and the rows said', async () => {
  const { show, rows, said, label } = reading();
  await show(answers({ progressText: '3 of 21 right · 4 tries' }), ['  A  NO ENTRY   ', '', ' B  STOP']);
  assert.deepEqual(rows(), ['A  NO ENTRY', 'B  STOP']);
  assert.equal(label(), 'The KERBWISE screen: the list of sign names, 3 of 21 right · 4 tries');
  assert.deepEqual(said(), ['A  NO ENTRY', 'B  STOP']);
});

test('a sign asked in a test is never named: the learner hears the question', async () => {
  const { show, said, label } = reading();
  await show({ ...verdict('sign'), progressText: '1 of 21 right · 1 try' }, ['', '']);
  assert.deepEqual(said(), ['A road sign. Which one is it?', '1 of 21 right · 1 try']);
  assert.equal(label(), 'The KERBWISE screen: a road sign to name, 1 of 21 right · 1 try');
});

test('typing a name is not said key by key; a line that comes or goes is', async () => {
  const { page, show, said } = reading();
  await show(nameLine(), ['What is your name? Z']);
  assert.deepEqual(said(), ['What is your name? Z']);
  await show(nameLine(), ['What is your name? Zo']);
  assert.deepEqual(said(), ['What is your name? Z']);
  await show(nameLine(), ['What is your name? Zo', 'Redo from start']);
  assert.deepEqual(said(), ['What is your name? Zo', 'Redo from start']);
  page.advance(10000);
  assert.deepEqual(said(), [], 'once said, it leaves the live region');
});

test('a review slide says which slide it is; the same slide is not said again', async () => {
  const { page, show, said } = reading();
  await show(review(), ['NO ENTRY']);
  assert.deepEqual(said(), ['Sign 1 of 22', 'NO ENTRY']);
  const spoken = page.byId('spoken').children[0];
  await show(review(), ['NO ENTRY']);
  assert.equal(page.byId('spoken').children[0], spoken, 'nothing said anew');
  await show({ ...review(), progressText: 'Sign 2 of 22' }, ['STOP']);
  assert.deepEqual(said(), ['Sign 2 of 22', 'STOP']);
});

// Each page's scripts run at load, in the browser's order, without an error, and the page
// comes up as a learner first sees it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadPage } from './fake_page.mjs';

for (const protocol of ['file:', 'http:']) {
  test(`the trainer's page loads, opened ${protocol === 'file:' ? 'from disk' : 'from a server'}`, () => {
    const page = loadPage({ protocol });
    const kerbwise = page.window.kerbwise;
    for (const part of ['createNotices', 'createSound', 'createBridge', 'createReader', 'createPageKeys',
      'createControls', 'planLayout', 'createScreen', 'fitScreen']) {
      assert.equal(typeof kerbwise[part], 'function', part);
    }
    assert.equal(page.byId('starting'), null, 'the word for scripts that do not run is gone');
    assert.deepEqual(page.document.querySelectorAll('button').map((b) => b.getAttribute('aria-label') || b.textContent),
      ['Start again', 'Help', 'Full screen', 'On-screen keys', 'Close', 'Forget my record', 'Close'],
      'the page\'s own buttons');
    assert.ok(page.byId('app').classList.contains('laid-out'));
    assert.equal(page.byId('notice').hidden, true);
    assert.ok(page.document.querySelector('script[src="kerbwise.js"]'), 'the trainer\'s script is asked for');
    assert.deepEqual(page.errors, []);
  });
}

test('without WebAssembly the page says what it needs', () => {
  const page = loadPage({ wasm: false });
  assert.equal(page.byId('notice').hidden, false);
  assert.match(page.byId('notice').textContent, /needs a web browser with JavaScript and WebAssembly/);
  assert.equal(page.byId('first-picture'), null);
});

test('the study sheet\'s page loads and begins drawing', () => {
  const page = loadPage({ file: 'sheet.html' });
  assert.notEqual(page.document.documentElement.dataset.sheet, 'failed');
  assert.deepEqual(page.errors, []);
});

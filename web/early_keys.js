// Keys pressed from the first picture on, before the trainer has started: kept, as many as the
// trainer's own type-ahead buffer holds (index.html is told how many when the site is built),
// and handed to the trainer at its first wait, as if typed during the title's pause. Meanwhile
// the status line under the screen (and a screen reader) says that the trainer is starting and
// how many keys it keeps; a key past those is refused there, in words, never dropped unseen.
// index.html holds this script itself, so that it listens as soon as the picture shows; the
// page's own key handling (page.js, through the bridge) takes over once its scripts run.
'use strict';

(function (kerbwise) {
  const picture = document.getElementById('first-picture');
  const status = document.getElementById('status');
  const spoken = document.getElementById('spoken');  // what a screen reader says
  const most = picture ? Number(picture.dataset.typeAhead) || 0 : 0;
  const kept = [];
  let refused = 0;
  let open = true;  // until the trainer takes the keys, or the page has failed

  // Modifiers alone never reach the trainer as keys.
  const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock',
    'ScrollLock', 'Fn', 'OS', 'Hyper', 'Super', 'Dead', 'Process', 'Unidentified']);

  const keys = (count) => (count === 1 ? '1 key' : count + ' keys');

  // Short in the status line, which has room for a few words on a phone; whole when spoken.
  function tell() {
    status.textContent = refused > 0 ? 'Starting: ' + kept.length + ' kept, ' + refused + ' refused'
      : 'Starting: ' + keys(kept.length) + ' kept';
    status.classList.add('starting');
    if (spoken) {
      spoken.textContent = 'KERBWISE is starting: ' + keys(kept.length) + ' kept for it' +
        (refused > 0 ? ', no more until it runs; ' + keys(refused) + ' refused.' : '.');
    }
  }

  // `press`: { key, code, shift, ctrl, alt, meta, altGraph, repeat }, as the bridge takes them.
  // Whether the browser must not act on the key: a typed character is the trainer's.
  function keep(press) {
    if (!open || modifiers.has(press.key)) return { prevent: false };
    if (kept.length < most) kept.push(press); else refused += 1;
    tell();
    const typed = [...(press.key || '')].length === 1 && !press.ctrl && !press.alt && !press.meta;
    return { prevent: typed };
  }

  function listen(event) {
    if (event.isComposing) return;
    const { prevent } = keep({
      key: event.key, code: event.code, shift: event.shiftKey, ctrl: event.ctrlKey,
      alt: event.altKey, meta: event.metaKey,
      altGraph: !!(event.getModifierState && event.getModifierState('AltGraph')),
      repeat: event.repeat,
    });
    if (prevent) event.preventDefault();
  }
  window.addEventListener('keydown', listen);

  kerbwise.earlyKeys = {
    // The page's own key handling has started: its keys come through `keep` from now on.
    handOver: () => window.removeEventListener('keydown', listen),
    keep,
    // The keys kept, oldest first, for the trainer; nothing is kept after this.
    take: () => {
      open = false;
      if (status.classList.contains('starting')) {
        status.classList.remove('starting');
        if (spoken && spoken.textContent.startsWith('KERBWISE is starting')) spoken.textContent = '';
        status.textContent = '';
      }
      return kept.splice(0);
    },
  };
}(self.kerbwise = self.kerbwise || {}));

// The page around the trainer: puts its parts together (the screen, the on-screen keys, the
// bridge to the trainer, sound, full screen and the page's own notices), lays them out in the
// room the browser gives, and loads the trainer itself, kerbwise.js.
'use strict';

(function (kerbwise) {
  const byId = (id) => document.getElementById(id);
  let bridge = null;
  const notices = kerbwise.createNotices({
    notice: byId('notice'), ended: byId('ended'), startAgain: byId('start-again'),
    help: byId('help'), helpButton: byId('help-button'), helpClose: byId('help-close'),
    backdrop: byId('help-backdrop'), held: (open) => bridge && bridge.hold(open),
  });

  // The page's errors, kept where a test can read them: WebDriver reports none of its own.
  const errors = [];
  window.addEventListener('error', (event) => errors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => errors.push('unhandled: ' + String(event.reason)));

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    notices.say('KERBWISE needs a web browser with JavaScript and WebAssembly turned on.');
    return;
  }

  const app = byId('app');
  const canvas = byId('screen');
  const panel = byId('controls');
  const toggleKeys = byId('toggle-keys');
  const fullscreenButton = byId('fullscreen');
  const screen = kerbwise.createScreen(canvas);
  const status = byId('status');
  const frame = byId('frame');
  const sound = kerbwise.createSound();
  let controls = null;
  let screenBox = null;

  const fullscreen = kerbwise.createFullscreen(app, (active) => {
    fullscreenButton.setAttribute('aria-pressed', active ? 'true' : 'false');
    layout();
  });
  fullscreenButton.hidden = !fullscreen.available;
  fullscreenButton.addEventListener('click', fullscreen.toggle);

  window.Module = {
    onRuntimeInitialized: () => bridge.start(),
    onAbort: (what) => {
      errors.push('abort: ' + what);
      fail('KERBWISE stopped with an error (' + what + '). Reload the page to start again.');
    },
    print: (text) => console.log(text),
    printErr: (text) => {
      errors.push(text);
      console.error(text);
    },
  };
  // Room is kept for the most keys any wait of the trainer offers, once it has said how many.
  let mostChoices = 0;
  bridge = kerbwise.createBridge({
    present: screen.present,
    beep: sound.beep,
    hint: (hint) => {
      if (hint.mostChoices !== mostChoices) {
        mostChoices = hint.mostChoices;
        layout();
      }
      controls.show(hint);
    },
    toggleFullscreen: () => fullscreen.toggle(),
    finished: () => notices.showEnded(screenBox),
  });
  Module.page.errors = errors;
  controls = kerbwise.createControls({
    panel, keys: byId('keys'), bottom: byId('bottom'), canvas, typeField: byId('type-field'), screen,
    status, frame, mark: byId('row-mark'), callout: byId('callout'),
  }, bridge);

  // --- The room -----------------------------------------------------------------------------
  // Laid out again only when something changes: the room, the pixel ratio, the keys shown.
  let keysShown = window.matchMedia('(pointer: coarse)').matches;

  function layout() {
    const style = getComputedStyle(app);
    const left = parseFloat(style.paddingLeft) || 0;
    const top = parseFloat(style.paddingTop) || 0;
    const width = app.clientWidth - left - (parseFloat(style.paddingRight) || 0);
    const height = app.clientHeight - top - (parseFloat(style.paddingBottom) || 0);
    const tools = panel.querySelectorAll('.tool:not([hidden])').length;
    const plan = kerbwise.planLayout(width, height, keysShown, tools, mostChoices);
    screenBox = { x: left + plan.screen.x, y: top + plan.screen.y,
      width: plan.screen.width, height: plan.screen.height };
    plan.controls.x += left;
    plan.controls.y += top;
    screen.place(screenBox);
    // The frame stands a margin off the screen as the browser shows it.
    const shown = canvas.style;
    frame.style.left = parseFloat(shown.left) - plan.pad + 'px';
    frame.style.top = parseFloat(shown.top) - plan.pad + 'px';
    frame.style.width = parseFloat(shown.width) + 2 * plan.pad + 'px';
    frame.style.height = parseFloat(shown.height) + 2 * plan.pad + 'px';
    status.style.left = left + plan.status.x + 'px';
    status.style.top = top + plan.status.y + 'px';
    status.style.width = plan.status.width + 'px';
    status.style.height = plan.status.height + 'px';
    status.style.fontSize = plan.status.width < 160 ? '12px' : '';
    notices.placeEnded(screenBox);
    controls.place(plan.controls, keysShown);
    document.body.classList.toggle('sideways', plan.sideways);
    document.body.classList.toggle('with-keys', keysShown);
    toggleKeys.setAttribute('aria-pressed', keysShown ? 'true' : 'false');
  }

  toggleKeys.addEventListener('click', () => {
    keysShown = !keysShown;
    layout();
  });

  let ratioQuery = null;
  function watchPixelRatio() {
    if (ratioQuery) ratioQuery.removeEventListener('change', onRatioChange);
    ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratioQuery.addEventListener('change', onRatioChange);
  }
  function onRatioChange() {
    watchPixelRatio();
    layout();
  }
  watchPixelRatio();
  window.addEventListener('resize', layout);
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => layout()).observe(app);

  // A tab in the background gets its timers slowed down; once it is shown again the trainer
  // looks at the clock at once, and the screen is drawn again in case the browser dropped it.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      layout();
      bridge.wake();
    }
  });
  window.addEventListener('pageshow', layout);

  // --- Keys ---------------------------------------------------------------------------------
  window.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    // Open help keeps every key from the trainer; Esc and ? close it.
    if (notices.helpOpen()) {
      if (event.key === 'Escape' || event.key === '?') {
        event.preventDefault();
        notices.showHelp(false);
      }
      return;
    }
    controls.keyed(event.key);
    const { prevent } = bridge.key({
      key: event.key, code: event.code, shift: event.shiftKey, ctrl: event.ctrlKey,
      alt: event.altKey, meta: event.metaKey,
      altGraph: !!(event.getModifierState && event.getModifierState('AltGraph')),
      repeat: event.repeat,
    });
    if (prevent) event.preventDefault();
  });

  // --- The trainer --------------------------------------------------------------------------
  function fail(text) {
    bridge.stop();
    panel.hidden = true;
    notices.say(text);
  }

  layout();

  const script = document.createElement('script');
  script.src = 'kerbwise.js';
  script.onerror = () => fail('KERBWISE could not be loaded: the file kerbwise.js is missing or ' +
    'could not be read. Reload the page to try again.');
  document.body.appendChild(script);

  if (location.protocol === 'http:' || location.protocol === 'https:') {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}(self.kerbwise = self.kerbwise || {}));

// The page around the trainer: puts its parts together (the screen, the on-screen keys, the
// bridge to the trainer, sound, full screen and the page's own notices), lays them out in the
// room the browser gives, and loads the trainer's WebAssembly module.
'use strict';

(function (kerbwise) {
  // The page has said why the trainer cannot start (start.js).
  if (kerbwise.stopped) return;
  const byId = (id) => document.getElementById(id);
  // The scripts have started: index.html's own word for when they do not is no longer needed.
  byId('starting').remove();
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
    if (kerbwise.earlyKeys) kerbwise.earlyKeys.take();
    return;
  }

  const app = byId('app');
  const canvas = byId('screen');
  const panel = byId('controls');
  const toggleKeys = byId('toggle-keys');
  const fullscreenButton = byId('fullscreen');
  const picture = byId('first-picture');
  const screen = kerbwise.createScreen(canvas, picture);
  const status = byId('status');
  const typeField = byId('type-field');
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
    onRuntimeInitialized: () => {
      kerbwise.started = true;
      bridge.start();
    },
    instantiateWasm: (imports, receive) => {
      loadModule(imports).then((instance) => receive(instance), (error) => {
        errors.push('module: ' + error.message);
        bridge.stop();
        kerbwise.startFailed(error.missing ? 'missing' : 'damaged', error.missing || 'kerbwise.wasm');
      });
      return {};
    },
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
  const reader = kerbwise.createReader({ canvas, rowsElement: byId('screen-text'), live: byId('spoken') });
  const pageKeys = kerbwise.createPageKeys({
    app, canvas, tools: byId('bottom'), help: byId('help'), helpButton: byId('help-button'),
    helpClose: byId('help-close'), ended: byId('ended'),
  }, reader.say);
  // Room is kept for the most keys any wait of the trainer offers, once it has said how many;
  // until then as many as the first picture was made with, so that the screen stays where the
  // picture shows it.
  let mostChoices = picture ? Number(picture.dataset.mostChoices) || 0 : 0;
  let record = null;
  const lesson = kerbwise.createLesson({ card: byId('lesson'), live: byId('spoken'),
    verdict: (right, letter) => record.verdict(right, letter) });
  record = kerbwise.createRecord({ result: byId('result'), view: byId('progress'), body: byId('progress-body'),
    forget: byId('forget'), close: byId('progress-close'), backdrop: byId('help-backdrop'),
    pictures: (letter, canvas) => lesson.drawSign(letter, canvas), shown: () => placeResult() });
  byId('progress-link').addEventListener('click', (event) => {
    event.preventDefault();
    notices.showHelp(false);
    record.show(true);
  });
  bridge = kerbwise.createBridge({
    present: screen.present,
    text: (rows) => {
      screen.text(rows);
      reader.text(rows);
      lesson.text(rows);
    },
    beep: sound.beep,
    taken: lesson.taken,
    hint: (hint) => {
      if (hint.mostChoices !== mostChoices) {
        mostChoices = hint.mostChoices;
        layout();
      }
      reader.hint(hint);
      controls.show(hint);
      lesson.hint(hint);
      record.hint(hint);
      // The field for a phone's keyboard is there only while the trainer reads a line.
      typeField.inert = hint.kind !== 'line';
    },
    toggleFullscreen: () => fullscreen.toggle(),
    finished: () => {
      notices.showEnded(screenBox);
      reader.say(byId('ended').querySelector('p').textContent);
    },
  });
  Module.page.errors = errors;
  controls = kerbwise.createControls({
    app, panel, keys: byId('keys'), bottom: byId('bottom'), canvas, typeField, screen,
    status, frame, mark: byId('row-mark'), callout: byId('callout'),
  }, bridge);

  // --- The room -----------------------------------------------------------------------------
  // Laid out again only when something changes: the room, the pixel ratio, the keys shown.
  let keysShown = kerbwise.keysShownAtFirst();

  // What was missed, at the result: in the keys' room above the keys the result shows (Yes),
  // or beside the screen.
  let resultRoom = null;
  function placeResult() {
    if (!resultRoom) return;
    const { room, frameBox, keysBox, taken } = resultRoom;
    // Never over a key: each one the wait shows is taken.
    const keys = [...byId('keys').querySelectorAll('button')].map((key) => {
      const r = key.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    let free = null;
    if (keysBox) {
      const bottom = keys.length > 0 ? Math.min(...keys.map((key) => key.y)) - 6 : keysBox.y + keysBox.height;
      free = { x: keysBox.x, y: keysBox.y, width: keysBox.width, height: bottom - keysBox.y };
    }
    kerbwise.placeBox(byId('result'), kerbwise.lessonCardRoom(room, frameBox, free, [...taken, ...keys]).box);
  }

  function layout() {
    const { plan, left, top } = kerbwise.planPage(app, panel, keysShown, mostChoices);
    screenBox = kerbwise.screenBoxOf(plan, left, top);
    plan.controls.x += left;
    plan.controls.y += top;
    if (plan.controls.cover) Object.assign(plan.controls.cover, { x: plan.controls.cover.x + left, y: plan.controls.cover.y + top });
    screen.place(screenBox);
    // The frame stands a margin off the screen as the browser shows it.
    const shown = canvas.style;
    frame.style.left = parseFloat(shown.left) - plan.pad + 'px';
    frame.style.top = parseFloat(shown.top) - plan.pad + 'px';
    frame.style.width = parseFloat(shown.width) + 2 * plan.pad + 'px';
    frame.style.height = parseFloat(shown.height) + 2 * plan.pad + 'px';
    kerbwise.placeStatus(status, plan, left, top);
    const moved = plan.controls.cover && plan.controls.cover.status;
    status.classList.toggle('moves', Boolean(moved));
    if (moved) {
      for (const [name, value] of [['x', left + moved.x], ['y', top + moved.y], ['width', moved.width], ['height', moved.height]]) {
        status.style.setProperty('--covered-' + name, value + 'px');
      }
    }
    notices.placeEnded(screenBox);
    controls.place(plan.controls, keysShown && !plan.keysDropped);
    // The verdict's card: in the keys' room, empty at a verdict, or beside the screen.
    const frameBox = { x: parseFloat(frame.style.left), y: parseFloat(frame.style.top),
      width: parseFloat(frame.style.width), height: parseFloat(frame.style.height) };
    const keysBox = keysShown ? { x: plan.controls.x, y: plan.controls.y, width: plan.controls.width,
      height: plan.controls.lettersHeight } : null;
    const statusBox = { x: left + plan.status.x, y: top + plan.status.y, width: plan.status.width, height: plan.status.height };
    const bottomBox = byId('bottom').getBoundingClientRect();
    const room = { x: left, y: top, width: app.clientWidth - left - (parseFloat(getComputedStyle(app).paddingRight) || 0),
      height: app.clientHeight - top - (parseFloat(getComputedStyle(app).paddingBottom) || 0) };
    const panelBox = { x: plan.controls.x, y: plan.controls.y, width: plan.controls.width, height: plan.controls.height };
    const bottomRow = { x: bottomBox.left, y: bottomBox.top, width: bottomBox.width, height: bottomBox.height };
    lesson.place(room, frameBox, keysBox, [statusBox, bottomRow, keysShown ? null : panelBox]);
    resultRoom = { room, frameBox, keysBox, taken: [statusBox, bottomRow, keysShown ? null : panelBox] };
    placeResult();
    document.body.classList.toggle('sideways', plan.sideways);
    document.body.classList.toggle('with-keys', keysShown);
    toggleKeys.setAttribute('aria-pressed', keysShown ? 'true' : 'false');
    app.classList.add('laid-out');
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
  // A browser that only shrinks the visual viewport for a phone's keyboard: the room is what
  // it leaves, so that the screen and the name being typed stay in view.
  if (window.visualViewport) {
    const viewport = window.visualViewport;
    viewport.addEventListener('resize', () => {
      // Not for a pinch's zoom, which shrinks it too.
      const shrunk = viewport.scale < 1.01 && viewport.height < innerHeight - 1;
      app.style.height = shrunk ? viewport.height + 'px' : '';
      if (!shrunk) layout();
    });
  }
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
  // From here on the page's own handling hears every key; the bridge keeps those the trainer
  // cannot take yet, as index.html's early keys did until now.
  if (kerbwise.earlyKeys) kerbwise.earlyKeys.handOver();
  window.addEventListener('keydown', (event) => {
    // F2 ends the trainer from any screen, help's too: help closes, and the trainer has the key.
    if (event.key === 'F2' && notices.helpOpen()) {
      notices.showHelp(false);
      canvas.focus({ preventScroll: true });
    }
    if (event.isComposing || pageKeys.takes(event)) return;
    // Progress, open, keeps every key from the trainer; Esc closes it.
    if (record.open()) {
      if (event.key === 'Escape') {
        event.preventDefault();
        record.show(false);
      }
      return;
    }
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

  // --- Loading -----------------------------------------------------------------------------
  // index.html has begun fetching the module (or, opened from disk, the script that carries it)
  // while this script loaded.
  const served = location.protocol === 'http:' || location.protocol === 'https:';
  async function loadModule(imports) {
    if (!served) {
      if (!kerbwise.moduleBase64) {
        await new Promise((resolve, reject) => {
          kerbwise.moduleScript.addEventListener('load', resolve);
          kerbwise.moduleScript.addEventListener('error', () => reject(Object.assign(
            new Error('kerbwise-wasm.js is missing'), { missing: 'kerbwise-wasm.js' })));
        });
      }
      const text = atob(kerbwise.moduleBase64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return (await WebAssembly.instantiate(bytes, imports)).instance;
    }
    const response = await fetch('kerbwise.wasm', { credentials: 'same-origin' });
    if (!response.ok) {
      throw Object.assign(new Error('kerbwise.wasm: HTTP ' + response.status), { missing: 'kerbwise.wasm' });
    }
    if (typeof WebAssembly.instantiateStreaming === 'function' &&
        (response.headers.get('Content-Type') || '').startsWith('application/wasm')) {
      return (await WebAssembly.instantiateStreaming(response, imports)).instance;
    }
    return (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance;
  }

  // Once the page has all it needs for its first picture: whether the server now has another
  // build (newer or older), asked past every cache. If so, the copy of index.html in the
  // browser's cache is replaced, so that the next load runs that build, and its worker is
  // registered (its address carries the build, so the browser fetches it anew whatever its
  // date says).
  const build = document.querySelector('meta[name="kerbwise-build"]').content;
  async function deployedBuild() {
    try {
      const response = await fetch('build.txt', { cache: 'no-store' });
      const text = response.ok ? (await response.text()).trim() : '';
      if (!/^[0-9a-f]{16}$/.test(text)) return build;
      if (text !== build) await fetch(location.href.split('#')[0], { cache: 'reload' });
      // The study sheet at an address of the server's build: the browser's cache then holds
      // no sheet of another build under it.
      const sheetLink = byId('sheet-link');
      if (sheetLink) sheetLink.href = 'sheet.html?build=' + text;
      return text;
    } catch {
      return build;  // offline: this build is all there is
    }
  }

  // The trainer's script, fetched since index.html began (a script only for a browser with
  // WebAssembly); a file that fails to load is index.html's to handle.
  const trainer = document.createElement('script');
  trainer.src = 'kerbwise.js';
  document.body.appendChild(trainer);

  if (served) {
    kerbwise.deployed = new Promise((resolve) => {
      const settle = () => deployedBuild().then((deployed) => {
        // Settled once the browser has taken the worker on: a worker that knows a newer build
        // is being installed waits for it before it answers the next load.
        const registered = 'serviceWorker' in navigator ?
          navigator.serviceWorker.register('sw.js?build=' + deployed).catch(() => {}) : Promise.resolve();
        registered.then(() => resolve(deployed));
      });
      if (document.readyState === 'complete') settle(); else window.addEventListener('load', settle);
    });
    window.addEventListener('load', () => {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.webmanifest';
      document.head.appendChild(manifest);
    });
  }
}(self.kerbwise = self.kerbwise || {}));

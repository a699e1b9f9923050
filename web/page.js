// The page around the trainer: the canvas that shows its screen, the keyboard, the on-screen
// keys and the text field that feed it, full screen, the beep, and what the page says when the
// trainer cannot run or has ended. The trainer itself is kerbwise.js (C++ in WebAssembly); it
// reaches this script as `Module.page`.
'use strict';

(function () {
  const NEEDS = 'KERBWISE needs a web browser with JavaScript and WebAssembly turned on.';
  const notice = document.getElementById('notice');

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // The page's errors, kept where a test can read them: WebDriver reports none of its own.
  const errors = [];
  window.addEventListener('error', (event) => errors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => errors.push('unhandled: ' + String(event.reason)));

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say(NEEDS);
    return;
  }

  const served = location.protocol === 'http:' || location.protocol === 'https:';
  const app = document.getElementById('app');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const keysPanel = document.getElementById('keys');
  const toggleKeys = document.getElementById('toggle-keys');
  const fullscreenButton = document.getElementById('fullscreen');
  const typeField = document.getElementById('type-field');
  const ended = document.getElementById('ended');

  // --- The screen ---------------------------------------------------------------------------
  // The trainer's image is kept at its own size; the canvas is the 4:3 box in device pixels.
  // Where a whole multiple of the image fits at exactly 4:3 (1600x1200 device pixels for a
  // 320x200 page), every page pixel is the same block of device pixels. Below that, the image is
  // first enlarged by whole numbers, without smoothing, and then scaled once, smoothly, to the
  // box: pixels stay evenly sized and only their edges are blended.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d');
  const context = canvas.getContext('2d', { alpha: false });
  let shown = null;  // {width, height} of the image in `source`

  function gcd(a, b) {
    return b === 0 ? a : gcd(b, a % b);
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.max(1, Math.floor(stage.clientWidth * ratio));
    const roomHeight = Math.max(1, Math.floor(stage.clientHeight * ratio));
    const width = shown ? shown.width : 320;
    const height = shown ? shown.height : 200;
    const g = gcd(4 * height, 3 * width);
    const exactWidth = width * (4 * height / g);
    const exactHeight = height * (3 * width / g);
    const whole = Math.min(Math.floor(roomWidth / exactWidth), Math.floor(roomHeight / exactHeight));
    let boxWidth;
    let boxHeight;
    if (whole >= 1) {
      boxWidth = exactWidth * whole;
      boxHeight = exactHeight * whole;
    } else if (roomWidth * 3 > roomHeight * 4) {
      boxHeight = roomHeight;
      boxWidth = Math.round(roomHeight * 4 / 3);
    } else {
      boxWidth = roomWidth;
      boxHeight = Math.round(roomWidth * 3 / 4);
    }
    if (canvas.width !== boxWidth || canvas.height !== boxHeight) {
      canvas.width = boxWidth;
      canvas.height = boxHeight;
    }
    canvas.style.width = boxWidth / ratio + 'px';
    canvas.style.height = boxHeight / ratio + 'px';
    draw();
  }

  function draw() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!shown) return;
    const factorX = Math.max(1, Math.floor(canvas.width / shown.width));
    const factorY = Math.max(1, Math.floor(canvas.height / shown.height));
    if (factorX * shown.width === canvas.width && factorY * shown.height === canvas.height) {
      context.imageSmoothingEnabled = false;
      context.drawImage(source, 0, 0, canvas.width, canvas.height);
      return;
    }
    prescaled.width = shown.width * factorX;
    prescaled.height = shown.height * factorY;
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(source, 0, 0, prescaled.width, prescaled.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(prescaled, 0, 0, canvas.width, canvas.height);
  }

  function present(rgba, width, height) {
    const resized = !shown || shown.width !== width || shown.height !== height;
    if (resized) {
      source.width = width;
      source.height = height;
      shown = { width: width, height: height };
    }
    sourceContext.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
    if (resized) layout(); else draw();
  }

  // Redrawn only when something changes: the image, the room, the pixel ratio.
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
  if (typeof ResizeObserver === 'function') new ResizeObserver(layout).observe(stage);

  // --- Waiting ------------------------------------------------------------------------------
  // The trainer sleeps here between keys; an event or the end of a pause wakes it. Nothing
  // runs while it sleeps.
  let wakeUp = null;

  function wait(timeoutMs) {
    page.waits += 1;
    return new Promise((resolve) => {
      let timer = 0;
      wakeUp = () => {
        clearTimeout(timer);
        wakeUp = null;
        resolve();
      };
      if (timeoutMs >= 0) timer = setTimeout(wakeUp, timeoutMs);
    });
  }

  function wake() {
    if (wakeUp) wakeUp();
  }

  // A tab in the background gets its timers slowed down; once it is shown again the trainer
  // looks at the clock at once, and the screen is drawn again in case the browser dropped it.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      layout();
      wake();
    }
  });
  window.addEventListener('pageshow', layout);

  // --- Sound --------------------------------------------------------------------------------
  // The browser allows sound only after the user has pressed or touched something; before
  // that the beep is silence. The audio context is made at the first beep, in a task of its
  // own: making it starts the browser's audio process, which no key's screen update should
  // wait for. It is suspended when quiet, so it costs nothing while the trainer waits.
  let soundAllowed = false;
  let audio = null;
  let quietTimer = 0;

  function allowSound() {
    soundAllowed = true;
  }

  function makeAudio() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (audio || !AudioContext) return;
    try {
      audio = new AudioContext();
    } catch (error) {
      audio = null;
    }
  }

  function beep() {
    if (!soundAllowed) return;
    if (!audio) {
      setTimeout(() => {
        makeAudio();
        if (audio) beep();
      }, 0);
      return;
    }
    audio.resume().then(() => {
      const start = audio.currentTime + 0.01;
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      level.gain.setValueAtTime(0, start);
      level.gain.linearRampToValueAtTime(0.15, start + 0.005);
      level.gain.setValueAtTime(0.15, start + 0.115);
      level.gain.linearRampToValueAtTime(0, start + 0.12);
      tone.connect(level).connect(audio.destination);
      tone.start(start);
      tone.stop(start + 0.13);
    }, () => {});
    clearTimeout(quietTimer);
    quietTimer = setTimeout(() => audio.suspend(), 2000);
  }

  // --- Keys ---------------------------------------------------------------------------------
  let running = false;

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.metaKey ? 8 : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
  }

  window.addEventListener('keydown', (event) => {
    allowSound();
    if (!running || event.isComposing) return;
    page.keyEvent = { key: event.key || '', code: event.code || '', modifiers: modifiers(event) };
    const result = Module._kerbwise_web_key();
    if (result & 1) event.preventDefault();
    if ((result & 2) && !event.repeat) toggleFullscreen();
    if (event.key === 'Enter' && document.activeElement === typeField) typeField.blur();
    wake();
  });

  function sendText(text) {
    if (!running || !text) return;
    page.typedText = text.slice(0, 256);
    Module._kerbwise_web_text();
    wake();
  }

  function sendScreenKey(code, extended) {
    allowSound();
    if (!running) return;
    Module._kerbwise_web_screen_key(code, extended ? 1 : 0);
    wake();
  }

  // What a phone's own keyboard types into the text field; the field itself stays empty.
  typeField.addEventListener('beforeinput', (event) => {
    switch (event.inputType) {
      case 'insertText':
      case 'insertReplacementText':
      case 'insertFromPaste':
        sendText(event.data || (event.dataTransfer && event.dataTransfer.getData('text/plain')));
        break;
      case 'deleteContentBackward':
        sendScreenKey(8, false);
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        sendScreenKey(13, false);
        typeField.blur();
        break;
      case 'insertCompositionText':
        return;  // an input method is still composing: its result comes at the end
      default:
        break;
    }
    event.preventDefault();
  });
  // Text that arrived with no beforeinput to take it (Firefox inserts a command's text so) is
  // taken from the field itself; text still being composed comes at the composition's end.
  typeField.addEventListener('input', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText' || !typeField.value) return;
    sendText(typeField.value);
    typeField.value = '';
  });
  typeField.addEventListener('compositionend', (event) => {
    sendText(event.data);
    typeField.value = '';
  });

  // --- On-screen keys -----------------------------------------------------------------------
  // Shown where the pointer is a finger, and on request anywhere. They never take the focus,
  // so the keyboard's keys keep going to the trainer.
  function showKeys(visible) {
    keysPanel.hidden = !visible;
    toggleKeys.setAttribute('aria-pressed', visible ? 'true' : 'false');
  }
  showKeys(window.matchMedia('(pointer: coarse)').matches);
  toggleKeys.addEventListener('click', () => showKeys(keysPanel.hidden));

  keysPanel.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) event.preventDefault();
  });
  keysPanel.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.hasAttribute('data-type-field')) {
      typeField.focus();
    } else if (button.dataset.key) {
      sendScreenKey(button.dataset.key.charCodeAt(0), false);
    } else if (button.dataset.code) {
      sendScreenKey(Number(button.dataset.code), false);
    } else if (button.dataset.scan) {
      sendScreenKey(Number(button.dataset.scan), true);
    }
  });
  for (const button of document.querySelectorAll('button')) button.tabIndex = -1;

  // A tap on the screen with a finger brings up the device's keyboard, for the name prompt.
  canvas.addEventListener('pointerup', (event) => {
    allowSound();
    if (event.pointerType === 'touch' && running) typeField.focus();
  });

  // --- Full screen --------------------------------------------------------------------------
  // In full screen the browser keeps Esc for leaving it, unless the page holds Esc with the
  // Keyboard Lock API; then a single Esc reaches the trainer, and holding Esc leaves.
  const canFullscreen = document.fullscreenEnabled || document.webkitFullscreenEnabled;
  fullscreenButton.hidden = !canFullscreen;

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function toggleFullscreen() {
    if (!canFullscreen) return;
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = app.requestFullscreen || app.webkitRequestFullscreen;
    Promise.resolve(request.call(app, { navigationUI: 'hide' })).then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock(['Escape']).catch(() => {});
      }
    }, () => {});
  }

  fullscreenButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', () => {
    fullscreenButton.textContent = fullscreenElement() ? 'Leave full screen' : 'Full screen';
    if (!fullscreenElement() && navigator.keyboard && navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
    layout();
  });

  // --- The end ------------------------------------------------------------------------------
  function finished() {
    running = false;
    keysPanel.hidden = true;
    ended.hidden = false;
    document.getElementById('start-again').focus();
  }

  document.getElementById('start-again').addEventListener('click', () => location.reload());

  function fail(text) {
    running = false;
    keysPanel.hidden = true;
    say(text);
  }

  // --- The trainer --------------------------------------------------------------------------
  const page = {
    present: present,
    wait: wait,
    beep: beep,
    finished: finished,
    keyEvent: null,
    typedText: '',
    waits: 0,  // how often the trainer has slept: once per pause or key wait, never per poll
    errors: errors,
  };

  window.Module = {
    page: page,
    onRuntimeInitialized: () => {
      running = true;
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

  layout();

  const script = document.createElement('script');
  script.src = 'kerbwise.js';
  script.onerror = () => fail('KERBWISE could not be loaded: the file kerbwise.js is missing or ' +
    'could not be read. Reload the page to try again.');
  document.body.appendChild(script);

  if (served) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}());

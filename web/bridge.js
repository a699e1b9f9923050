// Between the page and the trainer (kerbwise.js): the trainer calls `Module.page`; the page
// hands every key on through one call into the trainer, then wakes it, and it runs on from its
// wait at once.
'use strict';

(function (kerbwise) {
  // `page`: present(rgba, width, height), text(rows), beep(), hint(hint), finished(),
  // toggleFullscreen(), taken(key): a key the trainer acts on, as it was handed on. A hint is
  // { kind, scene, choices: [{ key, label, row, effect, text }],
  // progress: { right, tries, goal } | { slide, slides } | null, progressText, mostChoices,
  // actsWhenThePauseEnds },
  // every name and number as the trainer gives it.
  function createBridge(page) {
    let running = false;
    let held = false;  // while the page's help is open nothing reaches the trainer
    let timer = 0;  // the trainer's deadline, once it waits for one
    let hint = { kind: 'none', scene: 'banner', choices: [], progress: null, progressText: '', mostChoices: 0,
      actsWhenThePauseEnds: false };
    let building = null;
    let repeating = false;  // the key being handed on is one held down
    // Keys pressed while the trainer starts (early_keys.js), until its first wait takes them.
    let early = kerbwise.earlyKeys || null;

    // The trainer has returned to the page until its next event, or for `timeoutMs` at the
    // most (-1: no limit); nothing of the trainer runs meanwhile.
    function sleep(timeoutMs) {
      window.Module.page.waits += 1;
      clearTimeout(timer);
      timer = timeoutMs >= 0 ? setTimeout(() => {
        timer = 0;
        Module._kerbwise_web_wake();
      }, timeoutMs) : 0;
    }

    // The trainer looks at the clock at once (the tab is back at the front, say).
    function wake() {
      if (running) Module._kerbwise_web_wake();
    }

    // Into the trainer's own memory, one after the other, as much as they need.
    function texts(...strings) {
      const sizes = strings.map((string) => Module.lengthBytesUTF8(string) + 1);
      let at = Module._kerbwise_web_texts(sizes.reduce((sum, size) => sum + size, 0));
      return strings.map((string, i) => {
        Module.stringToUTF8(string, at, sizes[i]);
        at += sizes[i];
        return at - sizes[i];
      });
    }

    // The one door for keys: { key, code, shift, ctrl, alt, meta, altGraph, repeat } as a
    // KeyboardEvent has them. `prevent`: the trainer acts on the key, so the browser must not.
    function key(press) {
      if (early) return early.keep(press);
      if (!running || held) return { prevent: false };
      const [name, code] = texts(press.key || '', press.code || '');
      repeating = !!press.repeat;
      const prevent = Module._kerbwise_web_key(name, code, press.shift ? 1 : 0, press.ctrl ? 1 : 0,
        press.alt ? 1 : 0, press.meta ? 1 : 0, press.altGraph ? 1 : 0) !== 0;
      repeating = false;
      if (prevent && page.taken) page.taken(press.key || '');
      wake();
      return { prevent };
    }

    // At the trainer's first wait, once it sleeps in it: the keys kept meanwhile, oldest first,
    // as if typed then; with the help open, once it closes.
    function handOverEarlyKeys() {
      if (!early || !running || held) return;
      const keys = early.take();
      early = null;
      for (const kept of keys) key(kept);
    }

    // An on-screen key of the current wait: its key, as the keyboard would send it.
    function press(choice) {
      key({ key: choice.key });
    }

    function text(typed) {
      if (!running || held || !typed) return;
      Module._kerbwise_web_text(texts(typed)[0]);
      wake();
    }

    // The page's help holds the trainer: its clock stands still and its waits sleep on.
    function hold(on) {
      held = on;
      if (!running) return;
      Module._kerbwise_web_hold(on ? 1 : 0);
      wake();
      if (!on && early) setTimeout(handOverEarlyKeys, 0);
    }

    window.Module.page = {
      present: page.present,
      text: (rows) => {
        window.Module.page.textRows = rows;
        if (page.text) page.text(rows);
      },
      sleep: sleep,
      beep: page.beep,
      hintBegin: (kind, scene, progressText, mostChoices, actsWhenThePauseEnds) => {
        building = { kind, scene, choices: [], progress: null, progressText, mostChoices, actsWhenThePauseEnds };
      },
      hintProgress: (progress) => {
        building.progress = progress;
      },
      hintChoice: (choice) => {
        building.choices.push(choice);
      },
      hintEnd: () => {
        hint = building;
        window.Module.page.lastHint = hint;
        page.hint(hint);
        if (early) setTimeout(handOverEarlyKeys, 0);
      },
      toggleFullscreen: () => {
        if (!repeating && page.toggleFullscreen) page.toggleFullscreen();
      },
      finished: () => {
        running = false;
        page.finished();
      },
      textRows: [],  // the screen's text rows, as last shown
      lastHint: hint,  // the hint of the current wait
      waits: 0,  // how often the trainer has returned to wait: once per pause or key wait, never per poll
    };

    return {
      start: () => {
        running = true;
        if (held) Module._kerbwise_web_hold(1);
      },
      stop: () => {
        running = false;
        if (early) early.take();
        early = null;
      },
      running: () => running,
      hint: () => hint,
      key, press, text, hold, wake,
    };
  }

  kerbwise.createBridge = createBridge;
}(self.kerbwise = self.kerbwise || {}));

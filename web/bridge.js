// Between the page and the trainer (kerbwise.js): the trainer calls `Module.page`; the page
// hands every key on as the arguments of one call into the trainer, then wakes it.
'use strict';

(function (kerbwise) {
  // In the order of the trainer's WaitHint::Kind and WaitHint::Effect.
  const KINDS = ['none', 'menu', 'line', 'answers', 'review', 'try-again'];
  const EFFECTS = ['none', 'throws-work-away', 'ends-program'];

  // `page`: present(rgba, width, height), beep(), hint({kind, choices}), finished().
  function createBridge(page) {
    let running = false;
    let wakeUp = null;
    let hint = { kind: 'none', choices: [] };
    let building = null;

    // The trainer sleeps here between keys; nothing of the page runs while it sleeps.
    function wait(timeoutMs) {
      window.Module.page.waits += 1;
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

    // Into the trainer's own memory, where it says (1024 bytes).
    function texts(...strings) {
      const at = Module._kerbwise_web_texts();
      const size = 1024 / strings.length;
      return strings.map((string, i) => {
        Module.stringToUTF8(string, at + i * size, size);
        return at + i * size;
      });
    }

    // Result: bit 0 keeps the key from the browser, bit 1 switches full screen.
    function key(event, modifiers) {
      if (!running) return 0;
      const [name, code] = texts(event.key || '', event.code || '');
      const result = Module._kerbwise_web_key(name, code, modifiers);
      wake();
      return result;
    }

    function text(typed) {
      if (!running || !typed) return;
      Module._kerbwise_web_text(texts(typed.slice(0, 256))[0]);
      wake();
    }

    // A character code or, `extended`, a PC scan code.
    function choose(code, extended) {
      if (!running) return;
      Module._kerbwise_web_screen_key(code, extended ? 1 : 0);
      wake();
    }

    window.Module.page = {
      present: page.present,
      text: page.text,
      wait: wait,
      beep: page.beep,
      hintBegin: (kind) => {
        building = { kind: KINDS[kind] || 'none', choices: [] };
      },
      hintChoice: (code, extended, label, row, effect) => {
        building.choices.push({ code, extended, label, row, effect: EFFECTS[effect] || 'none' });
      },
      hintEnd: () => {
        hint = building;
        page.hint(hint);
      },
      finished: () => {
        running = false;
        page.finished();
      },
      waits: 0,  // how often the trainer has slept: once per pause or key wait, never per poll
    };

    return {
      start: () => {
        running = true;
      },
      stop: () => {
        running = false;
      },
      running: () => running,
      hint: () => hint,
      key, text, choose, wake,
    };
  }

  kerbwise.createBridge = createBridge;
}(self.kerbwise = self.kerbwise || {}));

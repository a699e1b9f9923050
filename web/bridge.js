// The bridge between the page and the trainer (kerbwise.js, C++ in WebAssembly). The trainer
// calls `Module.page` to show an image, to sleep until an event or the end of a pause, to beep,
// to say what its wait acts on and to say it has ended. The page hands every key on as the
// arguments of one call into the trainer, and then wakes it.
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

    // A browser key event; the result's bit 0 asks to keep the key from the browser, bit 1 to
    // switch full screen.
    function key(event, modifiers) {
      if (!running) return 0;
      const result = Module.ccall('kerbwise_web_key', 'number', ['string', 'string', 'number'],
        [event.key || '', event.code || '', modifiers]);
      wake();
      return result;
    }

    function text(typed) {
      if (!running || !typed) return;
      Module.ccall('kerbwise_web_text', null, ['string'], [typed.slice(0, 256)]);
      wake();
    }

    // A key exactly as the keyboard sends it: a character code or, `extended`, a scan code.
    function choose(code, extended) {
      if (!running) return;
      Module._kerbwise_web_screen_key(code, extended ? 1 : 0);
      wake();
    }

    window.Module.page = {
      present: page.present,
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

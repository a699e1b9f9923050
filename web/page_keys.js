// The page's own buttons from the keyboard. At the answer wait every key is an answer, so no key
// the trainer reads can also move the focus: Ctrl pressed twice alone, which the trainer never
// sees as a key, brings the focus to the page's tools from any screen. There Tab and the arrow
// keys move between the tools, Enter and Space use one, Esc gives the keys back to the trainer,
// and any other key goes to the trainer as ever. The help panel keeps every key while it is
// open; Esc or ? closes it.
'use strict';

(function (kerbwise) {
  const TWICE_MS = 600;  // the second Ctrl within this of the first
  const NEXT = { Tab: 1, ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

  function createPageKeys(elements, say) {
    const { app, canvas, tools, help, helpButton, helpClose, ended } = elements;
    let firstCtrl = -Infinity;
    // A button clicked with a pointer keeps the focus too: then keys go to the trainer as ever,
    // until Tab moves the focus on.
    let clicked = null;
    window.addEventListener('pointerdown', (event) => {
      clicked = event.target.closest ? event.target.closest('button') : null;
    }, true);

    const shown = (element) => !element.hidden && element.offsetParent !== null;
    const toolList = () => [...tools.querySelectorAll('button.tool')].filter(shown);
    const focusables = (within) => [...within.querySelectorAll('button, a[href]')].filter(shown);

    function reachTools() {
      const list = toolList();
      if (list.length === 0) return;
      clicked = null;
      list[0].focus();
      say('The page\'s buttons. Tab moves between them, Enter uses one, Esc goes back to the trainer.');
    }

    // The keys to the trainer again, the screen showing that it has them.
    function backToScreen() {
      canvas.focus({ preventScroll: true });
    }

    function focusAt(list, index, event) {
      event.preventDefault();
      list[(index + list.length) % list.length].focus();
    }

    // Enter and Space use a button on their own press, as a button would, the same in every
    // browser and whatever drives the keys.
    function use(event) {
      if ((event.key !== 'Enter' && event.key !== ' ') || event.repeat) return false;
      event.preventDefault();
      document.activeElement.click();
      return true;
    }

    // Whether the page keeps `event` for itself: then it never reaches the trainer.
    function takes(event) {
      if (event.key === 'Control') {
        if (!event.repeat && event.timeStamp - firstCtrl < TWICE_MS) {
          firstCtrl = -Infinity;
          reachTools();
        } else if (!event.repeat) {
          firstCtrl = event.timeStamp;
        }
        return false;  // the trainer hears nothing of a modifier alone
      }
      firstCtrl = -Infinity;
      if (event.key === 'Tab') clicked = null;
      const focused = document.activeElement;
      if (!focused || !app.contains(focused) || focused === canvas || focused.tagName === 'INPUT') return false;
      const withModifier = event.ctrlKey || event.altKey || event.metaKey;
      const step = (NEXT[event.key] || 0) * (event.key === 'Tab' && event.shiftKey ? -1 : 1);

      if (!help.hidden && help.contains(focused)) {
        if (use(event)) return true;
        if (event.key === 'Escape' || event.key === '?') helpClose.click();
        else if (event.key === 'Tab' && !withModifier) {
          const list = focusables(help);
          focusAt(list, list.indexOf(focused) + step, event);
        }
        return true;
      }
      if (!ended.hidden) {
        use(event);
        return true;  // nothing runs: Start again is all there is
      }
      const list = toolList();
      if (focused === clicked || !list.includes(focused) || withModifier) return false;
      if (use(event)) return true;
      if (step !== 0) focusAt(list, list.indexOf(focused) + step, event);
      else if (event.key === 'Home') focusAt(list, 0, event);
      else if (event.key === 'End') focusAt(list, list.length - 1, event);
      else if (event.key === 'Escape') {
        event.preventDefault();
        backToScreen();
      } else {
        backToScreen();
        return false;
      }
      return true;
    }

    // Closed from the keyboard (a click of no pointer), the help gives the focus back to its
    // button; closed with a pointer, it leaves the keys to the trainer.
    helpClose.addEventListener('click', (event) => {
      if (event.detail === 0 && help.hidden) {
        helpButton.focus({ preventScroll: true });
      }
    });

    return { takes };
  }

  kerbwise.createPageKeys = createPageKeys;
}(self.kerbwise = self.kerbwise || {}));

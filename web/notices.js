// What the page says itself: why the trainer cannot run, that it has ended (where the screen
// was, with Start again), and the help panel behind the "?" button.
'use strict';

(function (kerbwise) {
  function createNotices(elements) {
    const { notice, ended, startAgain, help, helpButton, helpClose, backdrop, held } = elements;

    // The trainer will not start: its first picture, should it still show, goes.
    function say(text) {
      notice.textContent = text;
      notice.hidden = false;
      const picture = document.getElementById('first-picture');
      if (picture) picture.remove();
    }

    // Takes the place of the screen (`box` in CSS pixels); the page shows nothing else.
    function showEnded(box) {
      ended.hidden = false;
      placeEnded(box);
      document.body.classList.add('ended');
      startAgain.focus();
    }

    // The room changed (a phone turned, a window resized): the notice follows the screen's box.
    function placeEnded(box) {
      if (ended.hidden) return;
      ended.style.left = box.x + 'px';
      ended.style.top = box.y + 'px';
      ended.style.width = box.width + 'px';
      ended.style.height = box.height + 'px';
    }
    startAgain.addEventListener('click', () => location.reload());
    // The end offers nothing but Start again: Tab stays on it.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Tab' || ended.hidden) return;
      event.preventDefault();
      startAgain.focus();
    }, true);

    // Help holds the trainer (`held(open)`) while it is open; a tap beside it closes it and
    // does nothing else.
    function showHelp(open) {
      if (open === !help.hidden) return;
      help.hidden = !open;
      backdrop.hidden = !open;
      helpButton.setAttribute('aria-expanded', open ? 'true' : 'false');
      held(open);
      if (open) helpClose.focus({ preventScroll: true });
    }
    helpButton.addEventListener('click', () => showHelp(help.hidden));
    helpClose.addEventListener('click', () => showHelp(false));
    backdrop.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      showHelp(false);
    });

    return { say, showEnded, placeEnded, showHelp, helpOpen: () => !help.hidden };
  }

  kerbwise.createNotices = createNotices;
}(self.kerbwise = self.kerbwise || {}));

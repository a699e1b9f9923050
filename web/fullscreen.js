// Full screen. In full screen the browser keeps Esc for leaving it, unless the page holds Esc
// with the Keyboard Lock API; then a single Esc reaches the trainer, and holding Esc leaves.
'use strict';

(function (kerbwise) {
  const fullscreenAvailable = () => Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled);

  function createFullscreen(element, onChange) {
    const available = fullscreenAvailable();

    function current() {
      return document.fullscreenElement || document.webkitFullscreenElement || null;
    }

    function toggle() {
      if (!available) return;
      if (current()) {
        (document.exitFullscreen || document.webkitExitFullscreen).call(document);
        return;
      }
      const request = element.requestFullscreen || element.webkitRequestFullscreen;
      Promise.resolve(request.call(element, { navigationUI: 'hide' })).then(() => {
        if (navigator.keyboard && navigator.keyboard.lock) {
          navigator.keyboard.lock(['Escape']).catch(() => {});
        }
      }, () => {});
    }

    document.addEventListener('fullscreenchange', () => {
      if (!current() && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      onChange(Boolean(current()));
    });

    return { available, toggle, active: () => Boolean(current()) };
  }

  kerbwise.fullscreenAvailable = fullscreenAvailable;
  kerbwise.createFullscreen = createFullscreen;
}(self.kerbwise = self.kerbwise || {}));

// The trainer's first frame, which index.html carries as a picture, put where the trainer's
// screen will show it, as large and scaled as that, while the page's scripts and the trainer
// load, and the status line with it; the screen takes the picture over (screen.js) and removes it at the trainer's first
// frame. index.html holds this script itself, with layout.js, screen.js and fullscreen.js, so
// that nothing else needs to arrive first.
'use strict';

(function (kerbwise) {
  const picture = document.getElementById('first-picture');
  const app = document.getElementById('app');
  const panel = document.getElementById('controls');
  const status = document.getElementById('status');
  document.getElementById('fullscreen').hidden = !kerbwise.fullscreenAvailable();
  const keysShown = kerbwise.keysShownAtFirst();
  const mostChoices = Number(picture.dataset.mostChoices) || 0;

  function place() {
    // Once the page's scripts run, the screen places the picture with the canvas.
    if (kerbwise.createControls || !picture.isConnected) {
      window.removeEventListener('resize', place);
      return;
    }
    const { plan, left, top } = kerbwise.planPage(app, panel, keysShown, mostChoices);
    const box = kerbwise.screenBoxOf(plan, left, top);
    kerbwise.showAt(picture, kerbwise.fitScreen(box, picture.width, picture.height));
    kerbwise.placeStatus(status, plan, left, top);
    picture.classList.add('placed');
  }
  place();
  window.addEventListener('resize', place);
}(self.kerbwise = self.kerbwise || {}));

// One picture on the floor page's canvas, put the way the page puts its frames. A key starts
// the floor of a review: a new picture every second, as a review shows a sign and a second
// later its name, for as many frames as a review presents; nothing else changes on the page.
'use strict';
(function () {
  const canvas = document.querySelector('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  // A diamond in `colour` on black, made once: the floor's frames cost only their putting.
  function picture(colour) {
    const image = new ImageData(320, 200);
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const inside = Math.abs(x - 160) / 1.2 + Math.abs(y - 100) < 80;
        image.data.set(inside ? colour : [0, 0, 0, 255], 4 * (y * 320 + x));
      }
    }
    return image;
  }
  const pictures = [picture([255, 255, 85, 255]), picture([255, 85, 85, 255])];
  context.putImageData(pictures[0], 0, 0);

  const reviewFrames = 45;  // each of the 22 slides' sign and name, and the title after them
  let shown = 0;
  window.addEventListener('keydown', function start() {
    window.removeEventListener('keydown', start);
    const timer = setInterval(() => {
      context.putImageData(pictures[++shown % 2], 0, 0);
      if (shown === reviewFrames) clearInterval(timer);
    }, 1000);
  });
}());

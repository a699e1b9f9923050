// One picture on the floor page's canvas, put the way the page puts its frames.
'use strict';
(function () {
  const canvas = document.querySelector('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const image = new ImageData(320, 200);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const inside = Math.abs(x - 160) / 1.2 + Math.abs(y - 100) < 80;
      image.data.set(inside ? [255, 255, 85, 255] : [0, 0, 0, 255], 4 * (y * 320 + x));
    }
  }
  context.putImageData(image, 0, 0);
}());

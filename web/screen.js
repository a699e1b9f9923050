// The trainer's screen on the canvas, which the browser scales to the screen's box. Where a
// whole multiple of the exact 4:3 size nearly fills the box in device pixels (1600×1200 for a
// 320×200 page, each pixel a 5×6 block), the canvas is the image, shown unsmoothed at that
// multiple. Else it is the image enlarged by whole numbers, scaled smoothly to fill the box:
// pixels stay even in size.
'use strict';

(function (kerbwise) {
  function gcd(a, b) {
    return b === 0 ? a : gcd(b, a % b);
  }

  // How an image of `width` × `height` is put into `box` (CSS pixels): in device pixels, where
  // it goes, how large it shows, and the size of the canvas that holds it.
  function fitScreen(box, width, height) {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.max(1, Math.floor(box.width * ratio));
    const roomHeight = Math.max(1, Math.floor(box.height * ratio));
    const g = gcd(4 * height, 3 * width);
    const exactWidth = width * (4 * height / g);
    const exactHeight = height * (3 * width / g);
    const whole = Math.min(Math.floor(roomWidth / exactWidth), Math.floor(roomHeight / exactHeight));
    let shownWidth;
    let shownHeight;
    if (roomWidth * 3 > roomHeight * 4) {
      shownHeight = roomHeight;
      shownWidth = Math.round(roomHeight * 4 / 3);
    } else {
      shownWidth = roomWidth;
      shownHeight = Math.round(roomWidth * 3 / 4);
    }
    // The exact multiple only where it costs the screen little of its room.
    const exact = whole >= 1 && exactWidth * whole * 16 >= shownWidth * 15;
    if (exact) {
      shownWidth = exactWidth * whole;
      shownHeight = exactHeight * whole;
    }
    const factorX = exact ? 1 : Math.max(1, Math.floor(shownWidth / width));
    const factorY = exact ? 1 : Math.max(1, Math.floor(shownHeight / height));
    // On whole device pixels, so that the browser's scaling starts on a pixel's edge.
    const left = Math.round((box.x + box.width / 2) * ratio - shownWidth / 2);
    const top = Math.round((box.y + box.height / 2) * ratio - shownHeight / 2);
    return { ratio, exact, canvasWidth: width * factorX, canvasHeight: height * factorY,
      left, top, shownWidth, shownHeight };
  }

  // Shows `element` where and as large as `fit` says.
  function showAt(element, fit) {
    const style = element.style;
    style.left = fit.left / fit.ratio + 'px';
    style.top = fit.top / fit.ratio + 'px';
    style.width = fit.shownWidth / fit.ratio + 'px';
    style.height = fit.shownHeight / fit.ratio + 'px';
    element.classList.toggle('exact', fit.exact);
  }

  // `picture`: the trainer's first frame as index.html shows it, in the canvas's place and
  // above it until the trainer presents its own.
  function createScreen(canvas, picture) {
    const context = canvas.getContext('2d', { alpha: false });
    const source = document.createElement('canvas');
    const sourceContext = source.getContext('2d');
    let shown = null;  // {width, height} of the image in `source`
    // Until the trainer's first frame, the size of the first picture, which the site's build
    // makes the size of that frame (or, without it, of the canvas as the page has it).
    const first = picture ? { width: picture.width, height: picture.height }
      : { width: canvas.width, height: canvas.height };
    let box = { x: 0, y: 0, width: canvas.width, height: canvas.height };
    let fit = null;    // how the image is put into the box now
    let textRows = 0;  // the text rows the trainer gives for the image shown

    function plan() {
      const size = shown || first;
      return fitScreen(box, size.width, size.height);
    }

    // The image's rows `firstRow` to `firstRow + rowCount` (all of them by default), enlarged
    // by the canvas's whole factors.
    function draw(firstRow = 0, rowCount = shown ? shown.height : 0) {
      if (!shown) {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
        return;
      }
      const factor = canvas.height / shown.height;
      context.imageSmoothingEnabled = false;
      context.drawImage(source, 0, firstRow, shown.width, rowCount, 0, firstRow * factor,
        canvas.width, rowCount * factor);
    }

    // Puts the canvas into `box` (CSS pixels), or where it was when no box is given.
    function place(newBox) {
      if (newBox) box = newBox;
      fit = plan();
      if (canvas.width !== fit.canvasWidth || canvas.height !== fit.canvasHeight) {
        canvas.width = fit.canvasWidth;
        canvas.height = fit.canvasHeight;
      }
      showAt(canvas, fit);
      if (picture && picture.isConnected) showAt(picture, fit);
      draw();
    }

    // `rgba` is the whole frame; only rows firstRow to firstRow + rowCount changed since the
    // last one. One image of the frame's size is kept and only those rows are copied into it
    // and put: a new image a frame would make garbage for the collector at every frame.
    let image = null;
    function present(rgba, width, height, firstRow = 0, rowCount = height) {
      const resized = !shown || shown.width !== width || shown.height !== height;
      if (resized) {
        image = new ImageData(width, height);
        source.width = width;
        source.height = height;
        shown = { width: width, height: height };
        firstRow = 0;
        rowCount = height;
      }
      const from = firstRow * width * 4;
      image.data.set(rgba.subarray(from, from + rowCount * width * 4), from);
      sourceContext.putImageData(image, 0, 0, 0, firstRow, width, rowCount);
      if (resized) place(); else draw(firstRow, rowCount);
      if (picture) {
        picture.remove();
        picture = null;
      }
    }

    // The screen's text rows, as the trainer gives them with each frame: how many there are
    // is how the screen's height divides into rows.
    function text(rows) {
      textRows = rows.length;
    }

    // The text row (1 to the rows there are) under a point of the page, if any.
    function rowAt(clientX, clientY) {
      const rect = canvas.getBoundingClientRect();
      if (!shown || !textRows || clientX < rect.left || clientX >= rect.right ||
          clientY < rect.top || clientY >= rect.bottom) return 0;
      return Math.min(textRows, Math.floor((clientY - rect.top) / rect.height * textRows) + 1);
    }

    // Where text row `row` (from 1) is on the page: its top and height in CSS pixels.
    function rowBox(row) {
      const rect = canvas.getBoundingClientRect();
      const height = textRows ? rect.height / textRows : 0;
      return { top: rect.top + (row - 1) * height, height };
    }

    return { place, present, text, rowAt, rowBox };
  }

  kerbwise.fitScreen = fitScreen;
  kerbwise.showAt = showAt;
  kerbwise.createScreen = createScreen;
}(self.kerbwise = self.kerbwise || {}));

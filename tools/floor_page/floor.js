// One picture on the floor page's canvas, put the way the page puts its frames. A key starts
// the floor of a review: a change every second, as a review shows a sign and a second later its
// name, for as many frames as a review presents; nothing else changes on the page. What changes
// is the page's query:
//   (none)   a new picture on the canvas;
//   ?text    no picture, only the text a review must write for those who cannot see the
//            canvas: the progress line at each sign, the screen's text and the live region's
//            message, each in a few words (the least any page that keeps a screen reader in step
//            with the review can do, wherever its pictures are drawn);
//   ?both    the picture and the text;
//   ?fetch=N the floor of a page becoming usable: it fetches N bytes in one request, and only
//            then puts its picture and counts as usable (window.__measured.usable).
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
  const fetchBytes = /^\?fetch=(\d+)$/.exec(location.search);
  if (fetchBytes) {
    fetch('payload?bytes=' + fetchBytes[1]).then((response) => response.arrayBuffer()).then(() => {
      context.putImageData(pictures[0], 0, 0);
      if (window.__measured) window.__measured.usable = performance.now();
    });
    return;
  }
  context.putImageData(pictures[0], 0, 0);

  const review = location.search.slice(1) || 'pictures';
  const progress = document.getElementById('progress');
  const screenText = document.getElementById('screen-text');
  const live = document.getElementById('live');

  function say(element, line) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    element.replaceChildren(paragraph);
  }

  const reviewFrames = 45;  // each of the 22 slides' sign and name, and the title after them

  // Frame `shown`: odd frames a sign, even ones its name, and the last the title.
  function write(shown) {
    const slide = Math.ceil(shown / 2);
    if (shown === reviewFrames) {
      progress.textContent = '';
      say(screenText, 'KERBWISE');
      say(live, 'KERBWISE');
    } else if (shown % 2 === 1) {
      progress.textContent = 'Sign ' + slide + ' of 22';
      screenText.replaceChildren();
      say(live, progress.textContent);
    } else {
      say(screenText, 'SIGN NAME ' + slide);
      say(live, 'SIGN NAME ' + slide);
    }
  }

  let shown = 0;
  window.addEventListener('keydown', function start() {
    window.removeEventListener('keydown', start);
    const timer = setInterval(() => {
      shown += 1;
      if (review !== 'text') context.putImageData(pictures[shown % 2], 0, 0);
      if (review !== 'pictures') write(shown);
      if (shown === reviewFrames) clearInterval(timer);
    }, 1000);
  });
}());

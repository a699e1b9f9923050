// The study sheet in the browser: the sheet and every sign's picture come from the trainer's
// own core (kerbwise-sheet.js), the same page and the same pixels as the sign export writes.
// This script only puts them on the page, each picture as a PNG image that prints and can be
// saved under the export's own file name.
'use strict';

(function () {
  const root = document.documentElement;
  const status = document.getElementById('sheet-status');
  const printButton = document.getElementById('print');
  const sheet = document.getElementById('sheet');

  // The export beside the page (signs/) needs neither JavaScript nor WebAssembly.
  function fail(text) {
    status.textContent = text + ' The same sheet, ready to print, is in the folder signs: ';
    const link = document.createElement('a');
    link.href = 'signs/index.html';
    link.textContent = 'signs/index.html';
    status.append(link, '.');
    root.dataset.sheet = 'failed';
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('The study sheet is drawn by the trainer in the web browser, which needs JavaScript and WebAssembly turned on.');
    return;
  }

  status.textContent = 'Drawing the signs…';

  function png(canvas) {
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('the browser made no PNG'))), 'image/png');
    });
  }

  function loaded(image) {
    return new Promise((resolve, reject) => {
      if (image.complete && image.naturalWidth > 0) resolve();
      image.addEventListener('load', () => resolve(), { once: true });
      image.addEventListener('error', () => reject(new Error('a picture did not load')), { once: true });
    });
  }

  async function build(Module) {
    const made = new DOMParser().parseFromString(
      Module.UTF8ToString(Module._kerbwise_sheet_page()), 'text/html');
    document.title = made.title;
    for (const style of made.head.querySelectorAll('style')) document.head.appendChild(style);
    // The sheet names each picture by its file in the export; here the pictures are made in
    // the page, so none is fetched.
    const pictures = [...made.body.querySelectorAll('li img')];
    for (const image of pictures) {
      image.dataset.file = image.getAttribute('src');
      image.removeAttribute('src');
    }
    // The sheet's own main landmark is this page's: its contents go into the page's.
    sheet.replaceChildren(...(made.body.querySelector('main') || made.body).childNodes);

    const width = Module._kerbwise_sheet_picture_width();
    const height = Module._kerbwise_sheet_picture_height();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const loads = [];
    // The list shows the signs in sign order, from the first.
    for (const [i, image] of pictures.entries()) {
      const at = Module._kerbwise_sheet_picture(i + 1);
      const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, at, width * height * 4);
      context.putImageData(new ImageData(rgba.slice(), width, height), 0, 0);
      const address = URL.createObjectURL(await png(canvas));
      loads.push(loaded(image));
      image.src = address;
      const save = document.createElement('a');
      save.className = 'save';
      save.href = address;
      save.download = image.dataset.file;
      save.textContent = 'Save ' + image.dataset.file;
      save.setAttribute('aria-label', save.textContent + ': ' + image.alt);
      image.closest('li').appendChild(save);
    }
    await Promise.all(loads);
    // Opened from a test's result with the signs missed in it (?signs=HK): just those.
    const wanted = (new URLSearchParams(location.search).get('signs') || '').toUpperCase().replace(/[^A-V]/g, '');
    const only = wanted ? [...sheet.querySelectorAll('li')] : [];
    for (const [i, item] of only.entries()) item.hidden = !wanted.includes(String.fromCharCode(65 + i));
    status.textContent = 'Print it on A4 or Letter: the signs fit on two pages. Each picture ' +
      'can be saved as a PNG file of ' + width + ' × ' + height + ' pixels, as on the screen.';
    if (wanted) {
      const all = document.createElement('a');
      all.href = 'sheet.html';
      all.textContent = 'Show all the signs';
      status.prepend('The signs you missed in your last test. ', all, '. ');
    }
    printButton.hidden = false;
    root.dataset.sheet = 'ready';
  }

  printButton.addEventListener('click', () => window.print());

  const script = document.createElement('script');
  script.src = 'kerbwise-sheet.js';
  script.onload = () => {
    self.createKerbwiseSheet({
      onAbort: (what) => fail('The study sheet could not be drawn (' + what + ').'),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).then(build).catch((error) => fail('The study sheet could not be drawn (' + error.message + ').'));
  };
  script.onerror = () => fail('The study sheet could not be loaded: the file kerbwise-sheet.js ' +
    'is missing or could not be read.');
  document.body.appendChild(script);
}());

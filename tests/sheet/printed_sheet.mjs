// What a study sheet printed to PDF must hold, read with poppler's tools (pdfinfo, pdftotext,
// pdfimages, pdftoppm), whichever browser printed it and whether it came from the desktop
// export or from the web page:
// - at most two pages, every sign's caption on one of them, and on each page as many pictures
//   as captions, so that no sign is cut in two;
// - each sign as an image of its own, whose pixels equal the export's picture over the whole
//   card that the sheet shows of it;
// - little ink: page 1, rendered, has at most kInkLimit of its pixels dark. With a whole black
//   screen behind every sign it had 45 % on A4 and 50 % on Letter.
// Used by tests/sheet/print_sheet.mjs and by the browser test's study sheet scenario.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';

export const kInkLimit = 0.25;

// Runs in the page: each sign as the sheet shows it, in the sheet's order, with its caption
// ("A SCHOOL ZONE"), its picture's file in the export, and its card in page pixels.
export function readSheetInPage() {
  return [...document.querySelectorAll('li')].map((item) => {
    const caption = item.querySelector('.caption');
    const letter = caption.querySelector('.letter').textContent;
    const image = item.querySelector('img');
    const card = item.querySelector('.card');
    const style = card && getComputedStyle(card);
    const number = (name) => Number(style.getPropertyValue(name));
    return {
      caption: letter + ' ' + caption.textContent.slice(letter.length),
      file: image.dataset.file || image.getAttribute('src'),
      page: card && { width: number('--page-width'), height: number('--page-height') },
      card: card && { left: number('--card-left'), top: number('--card-top'),
        width: number('--card-width'), height: number('--card-height') },
    };
  });
}

function run(tool, ...args) {
  return execFileSync(tool, args, { encoding: 'latin1', maxBuffer: 64 << 20 });
}

// The share of dark pixels of page 1, rendered in grey at 50 dots per inch.
function inkOfFirstPage(pdf, work) {
  const stem = path.join(work, path.basename(pdf, '.pdf') + '-ink');
  run('pdftoppm', '-r', '50', '-gray', '-f', '1', '-l', '1', '-singlefile', pdf, stem);
  const pgm = fs.readFileSync(stem + '.pgm');
  // P5, width and height, 255, one byte a pixel
  const header = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const pixels = pgm.subarray(header[0].length);
  let dark = 0;
  for (const grey of pixels) dark += grey < 128;
  return dark / pixels.length;
}

function firstLit(png) {
  for (let at = 0; at < png.width * png.height; at++) {
    const i = at * 4;
    if (png.data[i] || png.data[i + 1] || png.data[i + 2]) return { x: at % png.width, y: Math.floor(at / png.width) };
  }
  return null;
}

// How many pixels of the card differ between the export's picture and the image in the PDF. A
// browser may embed the whole picture, only the card, or either with a border around it; the
// first pixel that is not black, which lies on the card, says where the picture sits.
function cardMismatches(exported, printed, sign) {
  const scaleX = exported.width / sign.page.width;
  const scaleY = exported.height / sign.page.height;
  const left = sign.card.left * scaleX;
  const top = sign.card.top * scaleY;
  const width = sign.card.width * scaleX;
  const height = sign.card.height * scaleY;
  const from = firstLit(exported);
  const to = firstLit(printed);
  if (!from || !to) return width * height;
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  let differing = 0;
  for (let y = top; y < top + height; y++) {
    for (let x = left; x < left + width; x++) {
      const px = x + dx;
      const py = y + dy;
      if (px < 0 || py < 0 || px >= printed.width || py >= printed.height) {
        differing++;
        continue;
      }
      const a = (y * exported.width + x) * 4;
      const b = (py * printed.width + px) * 4;
      differing += exported.data[a] !== printed.data[b] || exported.data[a + 1] !== printed.data[b + 1] ||
        exported.data[a + 2] !== printed.data[b + 2];
    }
  }
  return differing;
}

// Checks `pdf` against `signs` (readSheetInPage) and the export's pictures in `pictureDir`.
// Returns the failures, as sentences, and the ink of page 1. Leaves the pages as PNG files in
// `work` to be looked at.
export function checkPrintedSheet(pdf, signs, pictureDir, work) {
  const name = path.basename(pdf, '.pdf');
  const failures = [];
  const pages = Number(run('pdfinfo', pdf).match(/^Pages:\s*(\d+)/m)[1]);
  if (pages > 2) failures.push(`${name}: ${pages} pages, not at most 2`);
  let found = 0;
  for (let page = 1; page <= pages; page++) {
    const text = run('pdftotext', '-f', String(page), '-l', String(page), '-layout', pdf, '-').replace(/ +/g, ' ');
    const onPage = signs.filter((sign) => text.includes(sign.caption)).length;
    const pictures = run('pdfimages', '-f', String(page), '-l', String(page), '-list', pdf)
      .split('\n').slice(2).filter((line) => line.trim()).length;
    if (pictures !== onPage) failures.push(`${name} page ${page}: ${pictures} pictures but ${onPage} captions`);
    found += onPage;
  }
  if (found !== signs.length) failures.push(`${name}: ${found} of the ${signs.length} captions found`);

  const stem = path.join(work, name + '-image');
  run('pdfimages', '-png', pdf, stem);
  const images = fs.readdirSync(work).filter((file) => file.startsWith(name + '-image-')).sort();
  if (images.length !== signs.length) {
    failures.push(`${name}: ${images.length} images for ${signs.length} signs`);
  } else {
    signs.forEach((sign, i) => {
      if (!sign.card) {
        failures.push(`${name}: the sheet shows ${sign.caption} on no card`);
        return;
      }
      const exported = PNG.sync.read(fs.readFileSync(path.join(pictureDir, sign.file)));
      const printed = PNG.sync.read(fs.readFileSync(path.join(work, images[i])));
      const differing = cardMismatches(exported, printed, sign);
      if (differing > 0) {
        failures.push(`${name}: the image of ${sign.caption} (${images[i]}, ${printed.width}x${printed.height}) ` +
          `differs from ${sign.file} in ${differing} pixels of its card`);
      }
    });
  }

  const ink = inkOfFirstPage(pdf, work);
  if (ink > kInkLimit) failures.push(`${name}: ${(ink * 100).toFixed(1)} % of page 1 is dark, more than ${kInkLimit * 100} %`);
  run('pdftoppm', '-r', '60', '-png', pdf, path.join(work, 'page-' + name.replace(/^sheet-/, '')));
  return { failures, ink };
}

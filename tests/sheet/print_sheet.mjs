// The study sheet of an export, opened from disk in headless Chromium as a teacher would open
// it: every picture loads; on a phone the page is laid out for the phone's width, not zoomed
// out; and printed with the print dialog's defaults (no background graphics) on A4 and on
// Letter, as OUT_DIR/sheet-A4.pdf and sheet-Letter.pdf, which hold what printed_sheet.mjs
// checks. Screenshots at phone, tablet and desktop sizes and the printed pages are left in
// OUT_DIR to be looked at.
//   node print_sheet.mjs SHEET_DIR OUT_DIR
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { checkPrintedSheet, readSheetInPage } from './printed_sheet.mjs';

const [sheetDir, outDir] = process.argv.slice(2);
const chromiumPath = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(fs.existsSync);
if (!chromiumPath) {
  console.error('print_sheet: no chromium (apt package chromium; scripts/setup.sh test)');
  process.exit(1);
}
const sheet = pathToFileURL(path.join(sheetDir, 'index.html')).href;
// The catalogue's count of signs, as the build reads it.
const signCount = Number(process.env.KERBWISE_SIGN_COUNT);
if (!(signCount > 0)) {
  console.error('print_sheet: KERBWISE_SIGN_COUNT is not the count of signs');
  process.exit(1);
}
const failures = [];

const browser = await chromium.launch({
  executablePath: chromiumPath, headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
try {
  const sizes = [
    { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
      hasTouch: true },
    { name: 'tablet', viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2,
      isMobile: true, hasTouch: true },
    { name: 'desktop', viewport: { width: 1440, height: 900 } },
  ];
  for (const { name, ...options } of sizes) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await page.goto(sheet, { waitUntil: 'load' });
    const seen = await page.evaluate(() => ({
      pictures: document.images.length,
      broken: [...document.images].filter((i) => !i.complete || i.naturalWidth === 0)
        .map((i) => i.getAttribute('src')),
      width: window.innerWidth,
      scrollWidth: document.documentElement.scrollWidth,
    }));
    if (seen.pictures !== signCount) {
      failures.push(`${name}: ${seen.pictures} pictures, not ${signCount}`);
    }
    if (seen.broken.length) failures.push(`${name}: pictures that did not load: ${seen.broken}`);
    // Without a viewport tag a phone lays the page out 980 pixels wide and shows it shrunk.
    if (seen.width !== options.viewport.width || seen.scrollWidth > seen.width) {
      failures.push(`${name}: laid out ${seen.width} wide (${seen.scrollWidth} with scrolling) ` +
        `in a ${options.viewport.width} pixel viewport`);
    }
    await page.screenshot({ path: path.join(outDir, `sheet-${name}.png`) });
    if (name === 'desktop') {
      const signs = await page.evaluate(readSheetInPage);
      for (const format of ['A4', 'Letter']) {
        const pdf = path.join(outDir, `sheet-${format}.pdf`);
        await page.pdf({ path: pdf, format });
        const printed = checkPrintedSheet(pdf, signs, sheetDir, outDir);
        failures.push(...printed.failures);
        console.log(`${format}: ${(printed.ink * 100).toFixed(1)} % of page 1 is dark`);
      }
    }
    await context.close();
  }
} finally {
  await browser.close();
}
for (const failure of failures) console.error(`FAIL: ${failure}`);
process.exit(failures.length ? 1 : 0);

// Times the web page from inside it, in headless Chromium (playwright-core, as the browser test
// drives it), each run in a fresh profile as on a first visit. The page's own clock
// (performance.now(), from the start of navigation) gives:
//   banner     navigation to the first image put on the canvas (the title banner), and to the
//              animation frame that shows it;
//   keys       each key's main-thread cost: from the start of its keydown dispatch to the next
//              task, which runs once the page and the trainer are done with the key (the
//              trainer answers a key within that task).
// The keys are T at the menu (the instructions and the name prompt) and then five letters of
// a name, each redrawing the line; the first key is set against the median of the letters.
//   node measure_page.mjs SITE_DIR RUNS
// Prints one line a run: "page BANNER_MS BANNER_FRAME_MS FIRST_KEY_MS LATER_KEY_MS".

import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { contentType, siteFile } from '../tests/web/site_files.mjs';

const [siteArgument, runsArgument] = process.argv.slice(2);
if (!siteArgument) {
  console.error('usage: node measure_page.mjs SITE_DIR [RUNS]');
  process.exit(2);
}
const siteDir = path.resolve(siteArgument);
const runs = Number(runsArgument || 5);

const chromiumPath = ['chromium', 'chromium-browser']
  .flatMap((name) => (process.env.PATH || '').split(path.delimiter).map((dir) => path.join(dir, name)))
  .find((candidate) => fs.existsSync(candidate));
if (!chromiumPath) {
  console.error('measure_page: no chromium on PATH (apt package chromium)');
  process.exit(1);
}

const server = http.createServer((request, response) => {
  const full = siteFile(siteDir, new URL(request.url, 'http://x').pathname);
  if (!full) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': contentType(full) });
  response.end(fs.readFileSync(full));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port + '/';

// Runs in the page before its own scripts, so its keydown listener is the first of all.
function instrument() {
  const measured = { banner: null, bannerFrame: null, keys: [] };
  window.__measured = measured;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    if (measured.banner === null) {
      measured.banner = performance.now();
      requestAnimationFrame(() => { measured.bannerFrame = performance.now(); });
    }
    return result;
  };
  window.addEventListener('keydown', () => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => measured.keys.push(performance.now() - start);
    channel.port2.postMessage(0);
  }, { capture: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

try {
  for (let run = 0; run < runs; ++run) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kerbwise-measure-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, viewport: { width: 1024, height: 768 },
      args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    try {
      const page = context.pages()[0] || await context.newPage();
      await page.addInitScript(instrument);
      await page.goto(origin);
      await page.waitForFunction(() => window.__measured.bannerFrame !== null, null,
        { timeout: 30000 });
      await pause(1500);  // the banner's second, then the menu
      const keys = ['t', 'a', 'b', 'c', 'd', 'e'];
      for (const [index, key] of keys.entries()) {
        await page.keyboard.press(key);
        await page.waitForFunction((count) => window.__measured.keys.length >= count, index + 1,
          { timeout: 10000 });
        await pause(300);
      }
      const measured = await page.evaluate(() => window.__measured);
      const [first, ...later] = measured.keys;
      console.log(['page', measured.banner, measured.bannerFrame, first, median(later)]
        .map((value) => (typeof value === 'number' ? value.toFixed(2) : value)).join(' '));
    } finally {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  server.close();
}

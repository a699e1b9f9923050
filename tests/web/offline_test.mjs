// The served page's offline copy through deploys, in headless Chromium with one persistent
// profile, from a server that answers as `python3 -m http.server` does: Last-Modified from the
// file times, no Cache-Control, 304 to If-Modified-Since. The site is stamped into builds that
// tell themselves apart: every script records its file and build when it runs, index.html
// carries the build in a comment and style.css in a custom property.
//   node offline_test.mjs deploy|two_copies SITE_DIR WORK_DIR
// deploy      two builds in turn in one folder, with old file times: no load ever runs a mix of
//             them, the second load after the deploy runs the new build, and so does a load
//             offline, also after a restart of the browser.
// two_copies  two builds in two folders of one address: after a visit to both, both load
//             offline.

import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { writeWorker } from '../../hosts/web/write_worker.mjs';
import { contentType } from './site_files.mjs';

const [scenario, siteArgument, work] = process.argv.slice(2);
if (!work || !['deploy', 'two_copies'].includes(scenario)) {
  console.error('usage: node offline_test.mjs deploy|two_copies SITE_DIR WORK_DIR');
  process.exit(2);
}
const site = path.resolve(siteArgument);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

function log(text) {
  console.log(`offline_test ${scenario}: ${text}`);
}

class Failure extends Error {}

const day = 24 * 3600 * 1000;

// --- Builds that say which build they are ---------------------------------------------------

function filesOf(dir, sub = '') {
  return fs.readdirSync(path.join(dir, sub), { withFileTypes: true }).flatMap((entry) => {
    const file = sub ? sub + '/' + entry.name : entry.name;
    return entry.isDirectory() ? filesOf(dir, file) : [file];
  });
}

// Of the site's `scripts`, those the trainer's page runs: the ones index.html names and the
// ones they load in turn (page.js loads kerbwise.js). The study sheet's run on a page of their
// own.
function pageScripts(dir, scripts) {
  const named = (file) => {
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    return scripts.filter((script) => text.includes(`"${script}"`) || text.includes(`'${script}'`));
  };
  const run = new Set(named('index.html'));
  for (const script of run) for (const loaded of named(script)) run.add(loaded);
  return [...run];
}

// A copy of the site in `dir`, every file stamped with `name`, its worker written anew.
function stampedBuild(name, dir) {
  fs.cpSync(site, dir, { recursive: true });
  const scripts = [];
  for (const file of filesOf(dir)) {
    const full = path.join(dir, file);
    if (file.endsWith('.js') && file !== 'sw.js') {
      scripts.push(file);
      fs.appendFileSync(full,
        `\n;(self.kerbwiseBuilds = self.kerbwiseBuilds || []).push(['${file}', '${name}']);\n`);
    } else if (file === 'index.html') {
      fs.appendFileSync(full, `<!-- kerbwise-build ${name} -->\n`);
    } else if (file === 'style.css') {
      fs.appendFileSync(full, `\n:root { --kerbwise-build: ${name}; }\n`);
    }
  }
  return { name, dir, scripts: pageScripts(dir, scripts), version: writeWorker(dir) };
}

// Replaces every file of `to` with those of `build`, each dated `age(file)` milliseconds ago.
function deploy(build, to, age) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.cpSync(build.dir, to, { recursive: true });
  for (const file of filesOf(to)) {
    const time = new Date(Date.now() - age(file));
    fs.utimesSync(path.join(to, file), time, time);
  }
}

// --- The server -----------------------------------------------------------------------------

const requests = [];  // every request the server answered, for a failure's report

function serve(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
    requests.push(`${url.pathname}${request.headers['if-modified-since'] ? ' (if modified)' : ''}`);
    if (!file.startsWith(root)) file = root + '/missing';
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) {
      if (!url.pathname.endsWith('/')) {
        response.writeHead(301, { Location: url.pathname + '/' });
        response.end();
        return;
      }
      file = path.join(file, 'index.html');
    }
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const modified = Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000;
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (!Number.isNaN(since) && modified <= since) {
      response.writeHead(304);
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, { 'Content-Type': contentType(file),
      'Content-Length': body.length, 'Last-Modified': new Date(modified).toUTCString() });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    origin: 'http://127.0.0.1:' + server.address().port,
    stop: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  })));
}

// --- The browser ----------------------------------------------------------------------------

// In the run's own folder, which the next run clears: a run stopped by a signal leaves nothing
// elsewhere (Playwright ends the browser on SIGINT, SIGTERM and SIGHUP).
const profile = path.join(work, 'profile');
let context = null;

async function startBrowser() {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, viewport: { width: 800, height: 600 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  context.on('weberror', (error) => problems.push(`page error: ${error.error().message}`));
  return context.pages()[0] || context.newPage();
}

const problems = [];

async function until(what, seconds, check) {
  const giveUp = Date.now() + seconds * 1000;
  let last;
  for (;;) {
    last = await check().catch((error) => ({ error: error.message }));
    if (last && last.done) return last;
    if (Date.now() > giveUp) throw new Failure(`${what} within ${seconds} s; last seen: ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// What the page runs: the build of index.html, of style.css and of every script that has run,
// and whether the trainer has drawn its screen.
function pageBuilds(page) {
  return page.evaluate(() => {
    const html = [...document.childNodes].filter((node) => node.nodeType === Node.COMMENT_NODE)
      .map((node) => node.data.trim().replace('kerbwise-build ', ''));
    const css = getComputedStyle(document.documentElement).getPropertyValue('--kerbwise-build').trim();
    const canvas = document.querySelector('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let drawn = false;
    for (let i = 0; i < pixels.length && !drawn; i += 4) drawn = pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    return { html, css, scripts: self.kerbwiseBuilds || [], drawn };
  });
}

// Waits until the page has run every script and drawn the trainer's screen; fails when any of
// its files is not from `expected` (a build's name, or a list of those allowed).
async function expectBuild(page, load, builds, expected) {
  const scripts = builds[0].scripts.length;
  const seen = await until(`${load}: the trainer ran`, 30, async () => {
    const got = await pageBuilds(page);
    return { ...got, done: got.drawn && got.scripts.length >= scripts };
  });
  const names = new Set([...seen.html, seen.css, ...seen.scripts.map(([, name]) => name)]);
  const allowed = [expected].flat();
  const summary = `index.html ${seen.html}, style.css ${seen.css}, ` +
    seen.scripts.map(([file, name]) => `${file} ${name}`).join(', ');
  if (names.size !== 1 || !allowed.includes([...names][0]) || seen.html.length !== 1) {
    throw new Failure(`${load} ran ${summary}; expected build ${allowed.join(' or ')} whole`);
  }
  log(`${load}: ${summary}`);
  return [...names][0];
}

// Waits until the worker of `build` controls its scope.
async function workerTakesOver(build, load) {
  await until(`${load}: the worker of build ${build.name} took over`, 30, async () => {
    const workers = [];
    for (const worker of context.serviceWorkers()) {
      const [version, state] = await worker.evaluate(
        () => [VERSION, self.serviceWorker ? self.serviceWorker.state : 'unknown']);
      if (version === build.version && state === 'activated') return { done: true };
      workers.push({ url: worker.url(), version, state });
    }
    return { workers };
  });
}

async function load(page, url) {
  await page.goto(url, { waitUntil: 'commit' });
}

// --- The scenarios --------------------------------------------------------------------------

async function deployScenario() {
  const builds = [stampedBuild('A', path.join(work, 'A')), stampedBuild('B', path.join(work, 'B'))];
  const [a, b] = builds;
  const root = path.join(work, 'served');
  const folder = path.join(root, 'site');
  // The first build's trainer a month old, its page two minutes; the second build a little
  // newer throughout. Heuristically fresh copies of the first build stay in the HTTP cache.
  deploy(a, folder, (file) => (file === 'kerbwise.js' ? 30 * day : 120 * 1000));
  const server = await serve(root);
  const url = server.origin + '/site/';
  let page = await startBrowser();

  await load(page, url);
  await expectBuild(page, 'first visit', builds, 'A');
  await workerTakesOver(a, 'first visit');
  await page.reload({ waitUntil: 'commit' });
  await expectBuild(page, 'second visit', builds, 'A');

  deploy(b, folder, (file) => (file === 'kerbwise.js' ? 20 * day : 60 * 1000));
  // The first load after the deploy is held before its first script runs until the new
  // build's worker, installed at a visit in a second tab, has taken over: the scripts the held
  // load fetches after that must still be of the build its index.html came from.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Debugger.enable');
  const paused = new Promise((resolve) => cdp.once('Debugger.paused', resolve));
  const { breakpointId } = await cdp.send('Debugger.setInstrumentationBreakpoint',
    { instrumentation: 'beforeScriptExecution' });
  await page.reload({ waitUntil: 'commit' });
  await paused;
  await cdp.send('Debugger.removeBreakpoint', { breakpointId });
  const tab = await context.newPage();
  await load(tab, url);
  await expectBuild(tab, 'a second tab after the deploy', builds, ['A', 'B']);
  await workerTakesOver(b, 'a second tab after the deploy');
  await tab.close();
  await cdp.send('Debugger.resume');
  await cdp.send('Debugger.disable');
  await expectBuild(page, 'first load after the deploy', builds, ['A', 'B']);

  await page.reload({ waitUntil: 'commit' });
  await expectBuild(page, 'second load after the deploy', builds, 'B');

  await server.stop();
  await context.setOffline(true);
  await page.reload({ waitUntil: 'commit' });
  await expectBuild(page, 'offline', builds, 'B');

  await context.close();
  page = await startBrowser();
  await context.setOffline(true);
  await load(page, url);
  await expectBuild(page, 'offline after a browser restart', builds, 'B');
}

async function twoCopiesScenario() {
  const builds = [stampedBuild('A', path.join(work, 'A')), stampedBuild('B', path.join(work, 'B'))];
  const [a, b] = builds;
  const root = path.join(work, 'served');
  deploy(a, path.join(root, 'a'), () => 0);
  deploy(b, path.join(root, 'b'), () => 0);
  const server = await serve(root);
  const page = await startBrowser();
  for (const build of builds) {
    await load(page, `${server.origin}/${build.name.toLowerCase()}/`);
    await expectBuild(page, `visit to ${build.name.toLowerCase()}/`, builds, build.name);
    await workerTakesOver(build, `visit to ${build.name.toLowerCase()}/`);
  }
  await server.stop();
  await context.setOffline(true);
  for (const build of [a, b, a]) {
    await load(page, `${server.origin}/${build.name.toLowerCase()}/`);
    await expectBuild(page, `${build.name.toLowerCase()}/ offline`, builds, build.name);
  }
}

let failed = false;
try {
  await (scenario === 'deploy' ? deployScenario() : twoCopiesScenario());
} catch (error) {
  failed = true;
  console.error(`offline_test ${scenario}: FAILED ${error instanceof Failure ? error.message : error.stack}`);
  console.error(`offline_test ${scenario}: the server answered ${requests.join(', ')}`);
} finally {
  if (context) await context.close().catch(() => {});
}
for (const problem of problems) console.error(`offline_test ${scenario}: ${problem}`);
if (failed) process.exit(1);
log('passed');

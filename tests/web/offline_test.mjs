// The served page through deploys and rollbacks, as a teacher deploys and serves it and as
// returning learners load it, with one persistent profile per learner. The builds are made from
// the site's plain files (make web's BUILD/web-plain) stamped so that they tell themselves apart:
// every script records its file and build when it runs, index.html carries the build in a
// comment and style.css in a custom property; each is then put together as make web does.
//   node offline_test.mjs SCENARIO ENGINE PLAIN_DIR WORK_DIR
// deploy_python  deploy_maxage
//     A, B, then A again with older file dates, and the reverse (A dated now, B older, A now),
//     from a server that answers as `python3 -m http.server` does (Last-Modified from the file
//     times, no Cache-Control, 304 to If-Modified-Since), or one that adds max-age=31536000;
//     once with service workers and once with them blocked (as over plain http from another
//     machine). No load ever runs a mix of builds, with the server there or gone; the second
//     load after each deploy runs the deployed build; with a worker so does a load with the
//     server gone after a restart of the browser; and after a restart with the server back,
//     the deployed build runs. In Chromium the first load after the second deploy is held
//     before its first script while the new build's worker installs from a second tab.
// no_slash     the page at its folder's address with no closing slash and no redirect, a
//              folder named with a dot (/school/kerbwise-web-1.0.0) too, with a worker and
//              without: it works.
// upload       a deploy caught half way, as an upload in name order leaves it: B's index.html,
//              build.txt and sw.js beside A's other files, from a plain server and from one
//              that answers every unknown address with the page (a single-page-app host);
//              with a worker every load runs A whole until B is all there, then B; without
//              one a load runs nothing and says so in sight; never a mix.
// odd_hosts    start-up failures said in sight, after one reload and no more, with a worker and
//              without: a script missing on a single-page-app host, a damaged script, a
//              damaged module, a host that squeezes the page's spaces; a script that never
//              comes (the page's own sentence, in sight after a few seconds); the study sheet
//              without its script, and the study sheet through a deploy from a server with
//              max-age and no worker.
// root_only    a server that answers the page only at / (404 for /index.html): the worker
//              keeps an offline copy, and a deploy still arrives whole.
// two_copies   two builds in two folders of one address: after a visit to both, both load
//              offline.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { assembleSite } from '../../hosts/web/assemble_site.mjs';
import { openEngine } from './engines.mjs';
import { contentType } from './site_files.mjs';

const [scenario, engine, plainArgument, work] = process.argv.slice(2);
const scenarios = ['deploy_python', 'deploy_maxage', 'no_slash', 'root_only', 'two_copies', 'upload', 'odd_hosts'];
if (!work || !scenarios.includes(scenario) || !['chromium', 'firefox'].includes(engine)) {
  console.error(`usage: node offline_test.mjs ${scenarios.join('|')} chromium|firefox PLAIN_DIR WORK_DIR`);
  process.exit(2);
}
const plain = path.resolve(plainArgument);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

function log(text) {
  console.log(`offline_test ${scenario} ${engine}: ${text}`);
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

// Of the plain site's `scripts`, those the trainer's page runs at its title: the ones
// index.html names and the ones they load in turn (page.js loads kerbwise.js). The study
// sheet's run on a page of their own; its module runs on the trainer's page too, but only once
// a test begins.
const loadedLater = new Set(['kerbwise-sheet.js']);
function pageScripts(dir, scripts) {
  const named = (file) => {
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    return scripts.filter((script) => text.includes(`"${script}"`) || text.includes(`'${script}'`));
  };
  const run = new Set(named('index.html'));
  for (const script of run) for (const loaded of named(script)) if (!loadedLater.has(loaded)) run.add(loaded);
  return [...run];
}

// A build of the site in `work/NAME`, every file stamped with `name`.
function stampedBuild(name) {
  const source = path.join(work, name + '-plain');
  fs.cpSync(plain, source, { recursive: true });
  const scripts = filesOf(source).filter((file) => file.endsWith('.js') && file !== 'sw.js');
  for (const file of scripts) {
    fs.appendFileSync(path.join(source, file),
      `\n;(self.kerbwiseBuilds = self.kerbwiseBuilds || []).push(['${file}', '${name}']);\n`);
  }
  fs.appendFileSync(path.join(source, 'index.html'), `<!-- kerbwise-build ${name} -->\n`);
  fs.appendFileSync(path.join(source, 'style.css'), `\n:root { --kerbwise-build: ${name}; }\n`);
  const dir = path.join(work, name);
  return { name, dir, scripts: pageScripts(source, scripts).length, id: assembleSite(source, dir) };
}

// Replaces every file of `to` with those of `build`, each dated `age` milliseconds ago.
function deploy(build, to, age) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.cpSync(build.dir, to, { recursive: true });
  const time = new Date(Date.now() - age);
  for (const file of filesOf(to)) fs.utimesSync(path.join(to, file), time, time);
}

// --- The server -----------------------------------------------------------------------------

const requests = [];  // every request the server answered, for a failure's report

// Answers as a static server does from `root`: `maxAge` adds a year-long Cache-Control;
// `noSlash` serves a folder's page at its address without the slash (no redirect);
// `rootOnly` answers the page only at the folder's address (404 for index.html); `fallback`
// answers an address it has no file for with the page of the folder above it, as a host of
// single-page apps does; `squeeze` turns every run of white space in a page into one space;
// `retouch` changes the text of a page's inline scripts on the way (a space before each), as
// a host that rewrites pages may; `stall` never answers the addresses it matches.
function serve(root, { maxAge = false, noSlash = false, rootOnly = false, fallback = false, squeeze = false,
  retouch = false, stall = null, port = 0 } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(`${url.pathname}${url.search}${request.headers['if-modified-since'] ? ' (if modified)' : ''}`);
    if (stall && stall.test(url.pathname)) return;
    let file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
    if (!file.startsWith(root) || (rootOnly && url.pathname.endsWith('/index.html'))) file = root + '/missing';
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) {
      if (!url.pathname.endsWith('/') && !noSlash) {
        response.writeHead(301, { Location: url.pathname + '/' });
        response.end();
        return;
      }
      file = path.join(file, 'index.html');
    }
    if (!fs.existsSync(file) && fallback && fs.existsSync(path.join(path.dirname(file), 'index.html'))) {
      file = path.join(path.dirname(file), 'index.html');
    }
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const modified = Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000;
    const since = Date.parse(request.headers['if-modified-since'] || '');
    const headers = { 'Last-Modified': new Date(modified).toUTCString() };
    if (maxAge) headers['Cache-Control'] = 'max-age=31536000';
    if (!Number.isNaN(since) && modified <= since) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    let body = fs.readFileSync(file);
    if (squeeze && file.endsWith('.html')) body = Buffer.from(body.toString('utf8').replace(/\s+/g, ' '));
    if (retouch && file.endsWith('.html')) body = Buffer.from(body.toString('utf8').replace(/<script>/g, '<script> '));
    response.writeHead(200, { ...headers, 'Content-Type': contentType(file), 'Content-Length': body.length });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve({
    origin: 'http://127.0.0.1:' + server.address().port,
    port: server.address().port,
    stop: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  })));
}

// --- The browser ----------------------------------------------------------------------------

// In the run's own folder, which the next run clears.
let browser = null;

async function startBrowser(profile, options = {}) {
  browser = await openEngine(engine, { profile, origin: 'http://127.0.0.1', viewport: { width: 800, height: 600 }, ...options });
  return browser;
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `promise`, or a Failure saying `what` once `seconds` have passed without it.
function within(promise, seconds, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Failure(`${what} within ${seconds} s`)), seconds * 1000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A check that the browser does not answer (a page going away under it) counts as not yet.
async function until(what, seconds, check) {
  const giveUp = Date.now() + seconds * 1000;
  let last;
  for (;;) {
    last = await within(check(), 5, 'an answer').catch((error) => ({ error: error.message }));
    if (last && last.done) return last;
    if (Date.now() > giveUp) throw new Failure(`${what} within ${seconds} s; last seen: ${JSON.stringify(last)}`);
    await delay(50);
  }
}

// What the page runs: the build of index.html, of style.css and of every script that has run,
// whether the trainer has drawn its screen, and whether the page has said it cannot run.
function pageBuilds() {
  const html = [...document.childNodes].filter((node) => node.nodeType === Node.COMMENT_NODE)
    .map((node) => node.data.trim()).filter((text) => text.startsWith('kerbwise-build '))
    .map((text) => text.replace('kerbwise-build ', ''));
  const canvas = document.querySelector('canvas');
  if (!canvas) return { html, css: '', scripts: [], drawn: false, failed: 'no page: ' + document.title };
  const css = getComputedStyle(document.documentElement).getPropertyValue('--kerbwise-build').trim();
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let drawn = false;
  for (let i = 0; i < pixels.length && !drawn; i += 4) drawn = pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
  // The page's sentence counts only where a learner sees it: on top of all else, at its middle.
  const notice = document.getElementById('notice');
  let failed = null;
  let unseen = null;
  if (notice && !notice.hidden) {
    const box = notice.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (box.height > 0 && notice.contains(top)) failed = notice.textContent; else unseen = notice.textContent;
  }
  return { html, css, scripts: self.kerbwiseBuilds || [], drawn, failed, unseen };
}

// Waits until the page has run every script and drawn the trainer's screen, and then until it
// has asked the server for its build; fails when any of its files is not from `expected` (the
// builds allowed). Where `mayFail`, a load that runs nothing and says so (the server gone and
// nothing kept) passes too; it returns null.
async function expectBuild(load, builds, expected, { mayFail = false, mayStall = false } = {}) {
  let seen;
  try {
    seen = await until(`${load}: the trainer ran`, 30, async () => {
      const got = await browser.evaluate(pageBuilds);
      return { ...got, done: (got.drawn && got.scripts.length >= builds[0].scripts) || (mayFail && got.failed) };
    });
  } catch (error) {
    if (!mayStall || !(error instanceof Failure) || !error.message.includes('"error"')) throw error;
    log(`${load}: STALLED, the page did not come within 30 s (${error.message})`);
    return null;
  }
  const names = new Set([...seen.html, seen.css, ...seen.scripts.map(([, name]) => name)].filter(Boolean));
  const summary = `index.html ${seen.html}, style.css ${seen.css || '-'}, ` +
    (seen.scripts.map(([file, name]) => `${file} ${name}`).join(', ') || 'no script');
  if (names.size > 1 || seen.html.length > 1 || (!seen.failed && !expected.includes([...names][0]))) {
    throw new Failure(`${load} ran ${summary}; expected build ${expected.join(' or ')} whole`);
  }
  if (seen.failed && !seen.drawn) {
    log(`${load}: ran nothing (${seen.failed}); ${summary}`);
    return null;
  }
  await within(browser.evaluate(() => self.kerbwise.deployed), 30, `${load}: the page asked for its build`);
  log(`${load}: ${summary}`);
  return [...names][0];
}

// Waits until the worker of `build` is the active one of the page's folder.
async function workerTakesOver(build, load) {
  await until(`${load}: the worker of build ${build.name} took over`, 30, async () => {
    const url = await browser.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) =>
      registration && registration.active && registration.active.state === 'activated' ? registration.active.scriptURL : null));
    return { done: Boolean(url) && url.endsWith('?build=' + build.id), url };
  });
}

// Waits until the worker of `build` is installed in the page's folder, active or waiting: a
// worker waits while a page of the folder is kept in the browser's back-forward cache (as the
// loads before are here), and takes over once no such page is left.
async function workerInstalled(build, load) {
  await until(`${load}: the worker of build ${build.name} was installed`, 30, async () => {
    const urls = await browser.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) =>
      [registration && registration.waiting, registration && registration.active].filter(Boolean).filter((worker) =>
        ['installed', 'activating', 'activated'].includes(worker.state)).map((worker) => worker.scriptURL)));
    return { done: urls.some((url) => url.endsWith('?build=' + build.id)), urls };
  });
}

// --- The scenarios --------------------------------------------------------------------------

// The first load after a deploy held by the debugger before its first script runs, until the
// new build's worker, installed from a visit in a second tab, is there: the files the held load
// fetches after that must still be of the build its index.html came from (Chromium only).
async function heldLoad(url, build, what) {
  const cdp = await browser.context.newCDPSession(browser.page);
  await cdp.send('Debugger.enable');
  const paused = new Promise((resolve) => cdp.once('Debugger.paused', resolve));
  const { breakpointId } = await cdp.send('Debugger.setInstrumentationBreakpoint',
    { instrumentation: 'beforeScriptExecution' });
  await browser.page.goto(url, { waitUntil: 'commit' });
  await paused;
  await cdp.send('Debugger.removeBreakpoint', { breakpointId });
  const tab = await browser.context.newPage();
  await tab.goto(url, { waitUntil: 'commit' });
  await tab.waitForFunction(() => self.kerbwise && self.kerbwise.deployed, null, { timeout: 30000 });
  await tab.evaluate(() => self.kerbwise.deployed);
  const main = browser.page;
  browser.page = tab;
  await workerInstalled(build, `${what}: a second tab during load 1`);
  browser.page = main;
  await tab.close();
  await cdp.send('Debugger.resume');
  await cdp.send('Debugger.disable');
}

// One learner through three deploys of `sequence` ([build, age] each) in one folder.
async function deploys(builds, sequence, { worker, maxAge, label }) {
  const root = path.join(work, 'served-' + label);
  const folder = path.join(root, 'site');
  const options = { maxAge };
  let server = null;
  const profile = path.join(work, 'profile-' + label);
  await startBrowser(profile, { serviceWorkers: worker });
  let previous = null;
  for (const [step, [build, age]] of sequence.entries()) {
    deploy(build, folder, age);
    server ||= await serve(root, options);
    const url = server.origin + '/site/';
    const what = `${label}, deploy ${step + 1} (${build.name}, ${Math.round(age / day)} days old)`;
    if (previous && worker && engine === 'chromium' && step === 1) {
      await heldLoad(url, build, what);
    } else {
      await browser.open(url);
    }
    await expectBuild(`${what}: load 1`, builds, previous ? [previous.name, build.name] : [build.name]);
    await browser.open(url);
    await expectBuild(`${what}: load 2`, builds, [build.name]);
    if (worker) await workerInstalled(build, `${what}: load 2`);
    previous = build;
  }
  const last = sequence[sequence.length - 1][0];
  const before = sequence[sequence.length - 2][0];
  const { port } = server;
  const url = server.origin + '/site/';
  await within(server.stop(), 10, `${label}: the server stopped`);
  await browser.open(url).catch(() => {});  // an error page where nothing is kept
  // Before a restart the worker of the build before may still be the active one. Now and then
  // (1 run in 3 under a full machine) Chromium does not show this load at all while the new
  // worker waits: that is no mix, and is logged; the load after the restart must run.
  await expectBuild(`${label}: the server gone`, builds, [before.name, last.name],
    { mayFail: !worker, mayStall: worker && engine === 'chromium' });
  await browser.close();
  await startBrowser(profile, { serviceWorkers: worker });
  await browser.open(url).catch(() => {});
  await expectBuild(`${label}: the server gone, after a browser restart`, builds, [last.name], { mayFail: !worker });
  server = await serve(root, { ...options, port });
  await browser.open(url);
  await expectBuild(`${label}: the server back, after a browser restart`, builds, [last.name]);
  await browser.close();
  await server.stop();
}

async function deployScenario(maxAge) {
  const builds = [stampedBuild('A'), stampedBuild('B')];
  const [a, b] = builds;
  // A rollback as unzip leaves it (the build rolled back to has the older dates), and the
  // reverse (a copy dated now, then an older build unzipped over it, then the copy again).
  const sequences = {
    rollback: [[a, 10 * day], [b, 2 * day], [a, 10 * day]],
    reverse: [[a, 0], [b, 10 * day], [a, 0]],
  };
  for (const worker of [true, false]) {
    for (const [name, sequence] of Object.entries(sequences)) {
      await deploys(builds, sequence, { worker, maxAge, label: `${name} ${worker ? 'with' : 'without'} a worker` });
    }
  }
}

async function noSlashScenario() {
  const builds = [stampedBuild('A')];
  const root = path.join(work, 'served');
  const folders = ['kerbwise', 'kerbwise-web-1.0.0'];
  for (const folder of folders) deploy(builds[0], path.join(root, 'school', folder), day);
  const server = await serve(root, { noSlash: true });
  for (const worker of [true, false]) {
    await startBrowser(path.join(work, 'profile-' + worker), { serviceWorkers: worker });
    for (const folder of folders) {
      await browser.open(server.origin + '/school/' + folder);
      await expectBuild(`at /school/${folder}, ${worker ? 'with' : 'without'} a worker`, builds, ['A']);
    }
    await browser.close();
  }
  await server.stop();
}

// Waits for the page's sentence in sight, containing `words`, shown after the page has reloaded
// itself once to mend what it can (once for each build: `reloaded` is false where this build
// has been tried before); then checks over a few seconds that it stays, with no further reload.
async function saysInSight(what, words, { reloaded = true } = {}) {
  const seen = await until(`${what}: a sentence in sight`, 30, async () => {
    const got = await browser.evaluate(pageBuilds);
    return { ...got, done: Boolean(got.failed) };
  });
  if (!seen.failed.includes(words)) throw new Failure(`${what}: the sentence "${seen.failed}" does not say "${words}"`);
  const loaded = await browser.evaluate(() => {
    self.kerbwiseStayed = true;
    return performance.getEntriesByType('navigation')[0].type;
  });
  if ((loaded === 'reload') !== reloaded) throw new Failure(`${what}: the sentence came after a load of type ${loaded}`);
  await delay(3000);
  const still = await browser.evaluate(() => ({ stayed: self.kerbwiseStayed === true, text: document.getElementById('notice').textContent }));
  if (!still.stayed || still.text !== seen.failed) throw new Failure(`${what}: the page did not stay: ${JSON.stringify(still)}`);
  log(`${what}: said in sight after one reload: ${seen.failed}`);
}

// The trainer has come and waits at its title's menu, with no sentence of failure.
async function runsToItsMenu(what) {
  const seen = await until(`${what}: the trainer at its menu`, 30, () => browser.evaluate(() => {
    const hint = self.Module && self.Module.page && self.Module.page.lastHint;
    const notice = document.getElementById('notice');
    return { kind: hint ? hint.kind : null, notice: notice && !notice.hidden ? notice.textContent : null,
      done: Boolean((hint && hint.kind === 'menu') || (notice && !notice.hidden)) };
  }));
  if (seen.notice) throw new Failure(`${what}: the page failed: ${seen.notice}`);
  log(`${what}: the trainer runs to its menu`);
}

async function uploadScenario() {
  const builds = [stampedBuild('A'), stampedBuild('B')];
  const [a, b] = builds;
  for (const fallback of [false, true]) {
    for (const worker of [true, false]) {
      const label = `${fallback ? 'a single-page-app host' : 'a plain host'}, ${worker ? 'with' : 'without'} a worker`;
      const root = path.join(work, `served-${fallback}-${worker}`);
      const folder = path.join(root, 'site');
      deploy(a, folder, day);
      const server = await serve(root, { fallback });
      const url = server.origin + '/site/';
      await startBrowser(path.join(work, `profile-${fallback}-${worker}`), { serviceWorkers: worker });
      await browser.open(url);
      await expectBuild(`${label}, A deployed`, builds, ['A']);
      if (worker) await workerTakesOver(a, `${label}, A deployed`);
      // The upload has written, in name order, the files that keep their names.
      for (const file of ['build.txt', 'index.html', 'sw.js']) {
        fs.copyFileSync(path.join(b.dir, file), path.join(folder, file));
      }
      let tried = false;
      for (const load of [1, 2, 3]) {
        const what = `${label}, the upload half way: load ${load}`;
        await browser.open(url);
        // Without a worker, a copy of A's page in the browser's cache may still run A whole.
        if (await expectBuild(what, builds, ['A'], { mayFail: !worker }) === null) {
          await saysInSight(what, fallback ? 'is not that file' : 'is missing', { reloaded: !tried });
          tried = true;
        }
      }
      deploy(b, folder, 0);
      await browser.open(url);
      await expectBuild(`${label}, the upload done: load 1`, builds, worker ? ['A', 'B'] : ['B']);
      await browser.open(url);
      await expectBuild(`${label}, the upload done: load 2`, builds, ['B']);
      await browser.close();
      await server.stop();
    }
  }
}

// Waits until the study sheet at `url` is drawn, or has said why not; returns what it shows.
async function openSheet(url, what) {
  await browser.open(url);
  return until(`${what}: the study sheet`, 30, () => browser.evaluate(() => {
    const state = document.documentElement.dataset.sheet;
    const status = document.getElementById('sheet-status');
    const box = status ? status.getBoundingClientRect() : { height: 0 };
    return { state, text: status ? status.innerText : '', shown: box.height > 0,
      scripts: self.kerbwiseBuilds || [], done: Boolean(state || (status && box.height > 0 && status.querySelector('a'))) };
  }));
}

async function oddHostsScenario() {
  const builds = [stampedBuild('A'), stampedBuild('B')];
  const [a, b] = builds;
  const site = (file, extension) => filesOf(a.dir).find((name) => new RegExp(`^${file}\\.[0-9a-f]{12}\\.${extension}$`).test(name));
  const cases = [
    { name: 'a missing script on a single-page-app host', server: { fallback: true }, words: 'is not that file',
      damage: (dir) => fs.rmSync(path.join(dir, site('kerbwise-page', 'js'))) },
    { name: 'a damaged script', server: {}, words: 'is not that file',
      damage: (dir) => fs.writeFileSync(path.join(dir, site('kerbwise', 'js')), 'var kerbwise = {;\n') },
    { name: 'a damaged module', server: {}, words: 'is not that file',
      damage: (dir) => fs.writeFileSync(path.join(dir, site('kerbwise', 'wasm')), '<!DOCTYPE html>') },
    { name: 'a host that changes the inline scripts', server: { retouch: true }, words: 'changed this page',
      damage: () => {} },
    // The page's inline scripts and style are minified, with no run of white space left to
    // squeeze: the page runs as it is.
    { name: 'a host that squeezes spaces', server: { squeeze: true }, runs: true, damage: () => {} },
  ];
  for (const worker of [true, false]) {
    for (const [i, fault] of cases.entries()) {
      const label = `${fault.name}, ${worker ? 'with' : 'without'} a worker`;
      const root = path.join(work, `served-${i}-${worker}`);
      deploy(a, path.join(root, 'site'), day);
      fault.damage(path.join(root, 'site'));
      const server = await serve(root, fault.server);
      await startBrowser(path.join(work, `profile-${i}-${worker}`), { serviceWorkers: worker });
      await browser.open(server.origin + '/site/');
      if (fault.runs) await runsToItsMenu(label); else await saysInSight(label, fault.words);
      await browser.screenshot(path.join(work, `${i}-${worker ? 'worker' : 'no-worker'}.png`));
      await browser.close();
      await server.stop();
    }
  }

  // A page script that never comes: the page's own sentence shows in sight, over the first
  // picture and the screen's black room.
  {
    const root = path.join(work, 'served-stalled');
    deploy(a, path.join(root, 'site'), day);
    const server = await serve(root, { stall: /kerbwise-page\./ });
    await startBrowser(path.join(work, 'profile-stalled'), { serviceWorkers: false });
    browser.open(server.origin + '/site/').catch(() => {});  // loads until the server goes
    const seen = await until('a script that never comes: the sentence in sight', 30, () => browser.evaluate(() => {
      const starting = document.getElementById('starting');
      if (!starting) return { starting: false };
      const box = starting.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return { text: starting.textContent, top: top && (top.id || top.tagName), done: starting.contains(top) };
    }));
    log(`a script that never comes: in sight: ${seen.text}`);
    await browser.screenshot(path.join(work, 'stalled.png'));
    await within(server.stop(), 10, 'the stalled server stopped');
    await browser.close();
  }

  // The study sheet without its script says where the same sheet is.
  const root = path.join(work, 'served-sheet');
  const folder = path.join(root, 'site');
  deploy(a, folder, day);
  fs.rmSync(path.join(folder, site('sheet', 'js')));
  let server = await serve(root);
  await startBrowser(path.join(work, 'profile-sheet'), { serviceWorkers: false });
  const broken = await openSheet(server.origin + '/site/sheet.html', 'the sheet without its script');
  if (!broken.shown || !broken.text.includes('signs/index.html')) {
    throw new Failure(`the sheet without its script says nothing in sight: ${JSON.stringify(broken)}`);
  }
  await browser.close();
  await server.stop();

  // Through a deploy, the sheet the page links to is the server's build's.
  server = await serve(root, { maxAge: true });
  const url = server.origin + '/site/';
  await startBrowser(path.join(work, 'profile-sheet-deploy'), { serviceWorkers: false });
  for (const build of [a, b]) {
    deploy(build, folder, build === a ? day : 0);
    for (const load of [1, 2]) {
      await browser.open(url);
      await within(browser.evaluate(() => self.kerbwise.deployed), 30, `deploy of ${build.name}: the page asked for its build`);
      const link = await browser.evaluate(() => document.getElementById('sheet-link').href);
      const sheet = await openSheet(link, `deploy of ${build.name}, load ${load}`);
      const names = new Set(sheet.scripts.map(([, name]) => name));
      if (sheet.state !== 'ready' || names.size !== 1 || !names.has(build.name)) {
        throw new Failure(`deploy of ${build.name}, load ${load}: the sheet at ${link} ran ${JSON.stringify(sheet)}`);
      }
      log(`deploy of ${build.name}, load ${load}: the sheet at ${link} is build ${build.name}`);
    }
  }
  await browser.close();
  await server.stop();
}

async function rootOnlyScenario() {
  const builds = [stampedBuild('A'), stampedBuild('B')];
  const [a, b] = builds;
  const root = path.join(work, 'served');
  deploy(a, root, day);
  const server = await serve(root, { rootOnly: true });
  const { origin } = server;
  const profile = path.join(work, 'profile');
  await startBrowser(profile);
  await browser.open(origin + '/');
  await expectBuild('first visit', builds, ['A']);
  await workerTakesOver(a, 'first visit');
  deploy(b, root, 10 * day);
  await browser.open(origin + '/');
  await expectBuild('load 1 after a deploy', builds, ['A', 'B']);
  await browser.open(origin + '/');
  await expectBuild('load 2 after a deploy', builds, ['B']);
  await workerInstalled(b, 'load 2 after a deploy');
  await server.stop();
  await browser.close();
  await startBrowser(profile);
  await browser.open(origin + '/').catch(() => {});
  await expectBuild('the server gone, after a browser restart', builds, ['B']);
  await browser.close();
}

async function twoCopiesScenario() {
  const builds = [stampedBuild('A'), stampedBuild('B')];
  const root = path.join(work, 'served');
  for (const build of builds) deploy(build, path.join(root, build.name.toLowerCase()), 0);
  const server = await serve(root);
  await startBrowser(path.join(work, 'profile'));
  for (const build of builds) {
    await browser.open(`${server.origin}/${build.name.toLowerCase()}/`);
    await expectBuild(`visit to ${build.name.toLowerCase()}/`, builds, [build.name]);
    await workerTakesOver(build, `visit to ${build.name.toLowerCase()}/`);
  }
  await server.stop();
  for (const build of [builds[0], builds[1], builds[0]]) {
    await browser.open(`${server.origin}/${build.name.toLowerCase()}/`);
    await expectBuild(`${build.name.toLowerCase()}/ with the server gone`, builds, [build.name]);
  }
  await browser.close();
}

const run = {
  deploy_python: () => deployScenario(false),
  deploy_maxage: () => deployScenario(true),
  no_slash: noSlashScenario,
  root_only: rootOnlyScenario,
  two_copies: twoCopiesScenario,
  upload: uploadScenario,
  odd_hosts: oddHostsScenario,
};

let failed = false;
try {
  await run[scenario]();
} catch (error) {
  failed = true;
  console.error(`offline_test ${scenario} ${engine}: FAILED ${error instanceof Failure ? error.message : error.stack}`);
  console.error(`offline_test ${scenario} ${engine}: the server answered ${requests.join(', ')}`);
} finally {
  if (browser) await browser.close().catch(() => {});
}
if (failed) process.exit(1);
log('passed');

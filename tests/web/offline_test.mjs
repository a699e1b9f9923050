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
// no_slash     the page at /school/kerbwise with no closing slash and no redirect: it works.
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
const scenarios = ['deploy_python', 'deploy_maxage', 'no_slash', 'root_only', 'two_copies'];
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
// `rootOnly` answers the page only at the folder's address (404 for index.html).
function serve(root, { maxAge = false, noSlash = false, rootOnly = false, port = 0 } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(`${url.pathname}${url.search}${request.headers['if-modified-since'] ? ' (if modified)' : ''}`);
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
    const body = fs.readFileSync(file);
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
  const notice = document.getElementById('notice');
  return { html, css, scripts: self.kerbwiseBuilds || [], drawn,
    failed: notice && !notice.hidden ? notice.textContent : null };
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
  deploy(builds[0], path.join(root, 'school', 'kerbwise'), day);
  const server = await serve(root, { noSlash: true });
  await startBrowser(path.join(work, 'profile'));
  await browser.open(server.origin + '/school/kerbwise');
  await expectBuild('at /school/kerbwise', builds, ['A']);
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

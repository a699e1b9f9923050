// The web page in a browser, played the way a learner plays it, one scenario (scenarios.mjs) in
// one engine (engines.mjs) per run. The site is served on 127.0.0.1 by a server of the test's
// own, or opened from disk. Every process the run starts is gone when it ends, pass or fail.
//   node web_test.mjs --list                         the tests, one "ENGINE SCENARIO_ORIGIN" a line
//   node web_test.mjs ENGINE SCENARIO_ORIGIN SITE_DIR WEB_PROBE WORK_DIR

import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { openEngine } from './engines.mjs';
import { Failure, scenarios } from './scenarios.mjs';
import { contentType, siteFile } from './site_files.mjs';

const tests = [];
for (const scenario of scenarios) {
  for (const engine of scenario.engines) {
    for (const origin of scenario.origins) tests.push({ engine, name: `${scenario.name}_${origin}`, origin, scenario });
  }
}

if (process.argv[2] === '--list') {
  for (const test of tests) console.log(`${test.engine} ${test.name}`);
  process.exit(0);
}

const [engine, testName, siteArgument, probe, workArgument] = process.argv.slice(2);
const test = tests.find((candidate) => candidate.engine === engine && candidate.name === testName);
if (!test || !workArgument) {
  console.error('usage: node web_test.mjs --list | ENGINE SCENARIO_ORIGIN SITE_DIR WEB_PROBE WORK_DIR');
  process.exit(2);
}
const site = path.resolve(siteArgument);
const work = path.resolve(workArgument);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const prefix = `web_test ${engine} ${testName}: `;
const log = (text) => console.log(prefix + text);

// --- The server -----------------------------------------------------------------------------

const server = {
  served: [],       // [{path, bytes}] of every response
  offline: false,   // while true, every request is dropped as by a network that is down
  // Under /held/ the site as it is, but the page's script and the trainer's (its script and
  // module) are answered only once these promises have settled, as a slow network would.
  held: { page: null, trainer: null },
};
const httpServer = http.createServer(async (request, response) => {
  if (server.offline) {
    request.socket.destroy();
    return;
  }
  let file = new URL(request.url, 'http://127.0.0.1').pathname;
  if (file.startsWith('/held/')) {
    file = file.slice('/held'.length);
    if (/^\/kerbwise-page\.[0-9a-f]+\.js$/.test(file)) await server.held.page;
    if (/^\/kerbwise\.[0-9a-f]+\.(js|wasm)$/.test(file)) await server.held.trainer;
  }
  // The site as it is, but with its WebAssembly module missing: the page must say so.
  if (file.startsWith('/without-module/')) {
    file = file.slice('/without-module'.length);
    if (/^\/kerbwise\.[0-9a-f]+\.wasm$/.test(file)) file = '/missing.wasm';
  }
  // A second copy of the site in a folder of its own, as a second teacher's on one server.
  if (file.startsWith('/second-copy/')) file = file.slice('/second-copy'.length);
  const full = siteFile(site, file);
  if (!full) {
    response.writeHead(404);
    response.end();
    return;
  }
  const body = fs.readFileSync(full);
  server.served.push({ path: '/' + path.relative(site, full), bytes: body.length });
  response.writeHead(200, { 'Content-Type': contentType(full), 'Cache-Control': 'no-cache' });
  response.end(body);
});
await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
server.origin = 'http://127.0.0.1:' + httpServer.address().port;

// --- The processes the run starts -----------------------------------------------------------

// Every process started for this run carries the marker in its environment, wherever it ends
// up in the process tree. The marker begins with a name for this test in this build tree, so
// that processes left by an earlier run of it that was killed (a ctest time-out) are ended
// before this one starts.
const testMarker = crypto.createHash('sha256').update(work).digest('hex').slice(0, 16);
const marker = `${testMarker}-${crypto.randomBytes(8).toString('hex')}`;

function markedProcesses(prefix = marker) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(`KERBWISE_WEB_RUN=${prefix}`)) continue;
      const state = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1][0];
      if (state === 'Z') continue;  // ended, not yet collected by its parent
      found.push({ pid: Number(pid), command: fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').replace(/\0/g, ' ').trim() });
    } catch {}
  }
  return found;
}

// Processor time, in seconds, of every process of the run so far.
function cpuSeconds() {
  let ticks = 0;
  for (const { pid } of markedProcesses()) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  return ticks / 100;
}

// After the browsers have closed, their processes end on their own in a moment; any still
// there after the deadline is a fault of the run, and is ended here.
async function leftOver() {
  const giveUp = Date.now() + 10000;
  let left = markedProcesses();
  while (left.length > 0 && Date.now() < giveUp) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    left = markedProcesses();
  }
  for (const { pid } of left) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
  return left;
}

for (const { pid, command } of markedProcesses(testMarker + '-')) {
  log(`ending ${pid}, left by an earlier run of this test: ${command.slice(0, 80)}`);
  try {
    process.kill(pid, 'SIGKILL');
  } catch {}
}

// Stopped from outside (Ctrl+C, a time-out that asks first): end the browsers with the run.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    for (const { pid } of markedProcesses()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
    console.error(prefix + `FAILED stopped by ${signal}`);
    process.exit(1);
  });
}

// --- The run --------------------------------------------------------------------------------

const browsers = [];
const t = {
  engine,
  origin: test.origin,
  url: test.origin === 'served' ? server.origin + '/' : 'file://' + path.join(site, 'index.html'),
  site,
  server,
  work,
  log,
  figures: {},
  cpuSeconds,
  async open(options = {}) {
    const profile = path.join(work, `profile-${browsers.length + 1}`);
    fs.mkdirSync(profile, { recursive: true });
    const browser = await openEngine(engine, { ...options, profile, origin: server.origin,
      env: { KERBWISE_WEB_RUN: marker } });
    browsers.push(browser);
    return browser;
  },
  expect(plan, from, to) {
    const day = 24 * 3600 * 100;
    // Around midnight the window of start times wraps; the probe takes times past a day modulo.
    if (from < 0) {
      from += day;
      to += day;
    }
    if (to < from) to += day;
    const out = path.join(work, `probe-${plan}.json`);
    execFileSync(probe, [plan, String(from), String(to), out], { stdio: ['ignore', 'ignore', 'inherit'] });
    const result = JSON.parse(fs.readFileSync(out, 'utf8'));
    for (const page of result.pages) page.bytes = Buffer.from(page.pixels, 'base64');
    return result;
  },
};

const failures = [];
try {
  await test.scenario.run(t);
} catch (error) {
  failures.push(error instanceof Failure ? error.message : error.stack);
} finally {
  for (const browser of browsers) {
    try {
      for (const problem of await browser.problems()) failures.push(problem);
    } catch {}
    try {
      await browser.close();
    } catch (error) {
      if (!/closed|Target/i.test(error.message)) failures.push(`closing the browser: ${error.message}`);
    }
  }
  httpServer.closeAllConnections();
  httpServer.close();
  const left = await leftOver();
  if (left.length > 0) {
    failures.push('processes still running after the browser closed (ended now): ' +
      left.map(({ pid, command }) => `${pid} ${command.slice(0, 120)}`).join('; '));
  }
}

if (Object.keys(t.figures).length > 0) {
  fs.writeFileSync(path.join(work, 'figures.json'), JSON.stringify(t.figures, null, 2) + '\n');
  log('figures: ' + JSON.stringify(t.figures));
}
if (failures.length > 0) {
  for (const failure of failures) console.error(prefix + 'FAILED ' + failure);
  // WebKit's driver now and then loses its session on a machine under heavy load: the browser
  // is gone, not the page wrong. Such a run is played once more from the start, in fresh
  // browsers; a fault of the page fails the second run as it did the first.
  if (failures.some((failure) => /NoSuchSessionError/.test(failure)) && !process.env.KERBWISE_WEB_RETRIED) {
    log('the browser driver lost its session; playing the test once more');
    const again = spawnSync(process.execPath, process.argv.slice(1),
      { stdio: 'inherit', env: { ...process.env, KERBWISE_WEB_RETRIED: '1' } });
    process.exit(again.status ?? 1);
  }
  process.exit(1);
}
log('passed; pictures and logs in ' + work);

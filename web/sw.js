// Keeps a served copy of the page working offline after the first visit, and moves it to a new
// build whole, never file by file:
// - A build's cache is filled at install only with files whose hashes are the ones the build
//   wrote into this worker: a copy in the browser's HTTP cache that is not this build's is
//   fetched again past it, and a file on the server from another build (a copy still being
//   replaced, say) fails the install, so that the build before stays as it was.
// - A page load runs one build from its first file to its last: the build of the index.html it
//   got. Which build that was is kept under the load's client id, because a newer worker may
//   take over while the page is still fetching its scripts.
// - index.html is checked with the network first. When the server has another build, this
//   load runs it only once its worker is installed, from that worker's cache; until then this
//   build, and the page registers that build's worker. So a folder that is still being copied
//   (the new index.html beside the old files) never breaks a page that has a copy.
// - The build this worker is of is its address's `build`, as the page registers it: a new
//   address at each build, so the browser fetches the worker anew whatever the file's date.
// - Cache names carry the worker's scope, so that copies of the site in other folders of the
//   same address keep their own.
'use strict';

const VERSION = '@VERSION@';
// Every file of the site but this one and README.txt, with the SHA-256 of its bytes.
const FILES = @FILES@;
const SCOPE = self.registration.scope;
const PREFIX = 'kerbwise ' + SCOPE + ' ';
const BUILD_PREFIX = PREFIX + 'build ';
const CACHE = BUILD_PREFIX + VERSION;
const LOADS = PREFIX + 'loads';
// How long index.html may take from the network before the cached build is shown instead.
const NETWORK_WAIT_MS = 4000;
// A load's record is kept this long even while its page is not yet listed among the clients.
const LOAD_RECORD_MS = 10 * 60 * 1000;

const INDEX = new URL('index.html', self.location).href;
const DIRECTORY = new URL('./', self.location).href;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function cached(request, version) {
  return caches.match(request, { cacheName: BUILD_PREFIX + version, ignoreSearch: true });
}

// A file of this build, from the HTTP cache when the copy there is this build's (as at the first
// visit, when the page has just fetched it), else from the network past the HTTP cache. A name
// with a hash in it names those bytes only, so any copy the browser holds will do. The page
// itself is fetched at the folder's address, as learners reach it (some servers answer only
// there), else as index.html.
async function fetchFile(file, hash) {
  const urls = file === 'index.html' ? [DIRECTORY, INDEX] : [new URL(file, self.location).href];
  const modes = /\.[0-9a-f]{12}\.[^./]+$/.test(file) ? ['force-cache', 'reload'] : ['default', 'reload'];
  let problem = `${file} on the server is not this build's`;
  for (const url of urls) {
    for (const cache of modes) {
      const response = await fetch(url, { cache });
      // A failure kept by the browser's cache (a 404 from while the build was still being
      // copied, which force-cache returns however old) is asked of the server again.
      if (!response.ok) {
        problem = `${file}: HTTP ${response.status}`;
        continue;
      }
      const bytes = await response.arrayBuffer();
      if (await sha256(bytes) === hash) return { file, bytes, type: response.headers.get('Content-Type') };
    }
  }
  throw new Error(problem);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // The page registers this worker at an address that names the build it expects: a worker
    // of another build there (a deploy in between) is not taken.
    const expected = new URL(self.location).searchParams.get('build');
    if (expected && expected !== VERSION) throw new Error(`sw.js of build ${VERSION} at the address of ${expected}`);
    const files = await Promise.all(Object.entries(FILES).map(([file, hash]) => fetchFile(file, hash)));
    // An install cut short earlier may have left part of this build's cache.
    await caches.delete(CACHE);
    try {
      const cache = await caches.open(CACHE);
      for (const { file, bytes, type } of files) {
        const headers = type ? { 'Content-Type': type } : {};
        const urls = [new URL(file, self.location).href];
        if (urls[0] === INDEX) urls.push(DIRECTORY);
        for (const url of urls) await cache.put(url, new Response(bytes, { headers }));
      }
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // The worker before tidies only while no other is installing; should it have removed this
    // cache all the same, the install fails and is tried again at the next visit.
    if (!await caches.has(CACHE)) throw new Error('the new cache was removed during the install');
    await self.skipWaiting();
  })());
});

// A page of the first visit, loaded from the network before there was a worker, is taken over
// too: it runs the build this worker has just cached, as it came from the server together.
self.addEventListener('activate', (event) => {
  event.waitUntil(tidy().then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE)) return;
  if (request.mode === 'navigate') {
    event.respondWith(navigate(event));
    event.waitUntil(tidy());
  } else if (request.cache !== 'no-store' && request.cache !== 'reload') {
    // What the page asks past every cache (the build id, a fresh index.html) goes to the server.
    event.respondWith(subresource(event));
  }
});

// The page from the network first, and this build's own copy when the server has the same.
// When the server has another build, newer or older, this load runs that build only once it is
// whole in the browser: its worker, which takes a build only as a complete set, is installed
// (waiting for one that is installing, for as long as the network may take). Until then, as
// while a new build is still being copied to the server, this load runs this build whole, and
// the page registers the server's build's worker. Offline, or with the server too slow, this
// build too.
async function navigate(event) {
  const request = event.request;
  const page = await cached(request, VERSION);
  if (!page) return fetch(request);
  const deadline = Date.now() + NETWORK_WAIT_MS;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), NETWORK_WAIT_MS);
  let version = VERSION;
  try {
    const response = await fetch(request.url, { cache: 'reload', signal: controller.signal });
    const bytes = response.ok ? await response.arrayBuffer() : null;
    const other = bytes && buildOfPage(bytes);
    if (other && other !== VERSION && await installedBuild(other, deadline)) version = other;
  } catch {
    // Offline, or too slow: the cached build is all there is.
  } finally {
    clearTimeout(timer);
  }
  const shown = (version !== VERSION && await cached(request, version)) || page;
  await recordLoad(event.resultingClientId, shown === page ? VERSION : version);
  return shown;
}

// The build a page from the server names, if it is one of this site's builds.
function buildOfPage(bytes) {
  const found = /<meta\s+name=["']?kerbwise-build["']?\s+content=["']?([0-9a-f]{16})\b/.exec(new TextDecoder().decode(bytes));
  return found ? found[1] : null;
}

// Whether the worker of `version` is installed in this scope, and so that build is whole in
// its cache; one installing is waited for until `deadline`.
async function installedBuild(version, deadline) {
  const ofVersion = (worker) => Boolean(worker) && worker.state !== 'redundant' &&
    new URL(worker.scriptURL).searchParams.get('build') === version;
  for (;;) {
    const { installing, waiting, active } = self.registration;
    if (ofVersion(waiting) || ofVersion(active)) return caches.has(BUILD_PREFIX + version);
    const left = deadline - Date.now();
    if (!ofVersion(installing) || left <= 0) return false;
    await new Promise((resolve) => {
      installing.addEventListener('statechange', resolve, { once: true });
      setTimeout(resolve, left);
    });
  }
}

async function subresource(event) {
  const version = (await buildOfLoad(event.clientId)) || VERSION;
  return (await cached(event.request, version)) || (await cached(event.request, VERSION)) || fetch(event.request);
}

// --- Which build each load runs -------------------------------------------------------------

function loadKey(clientId) {
  return new URL('.kerbwise-load/' + encodeURIComponent(clientId), SCOPE).href;
}

async function recordLoad(clientId, version) {
  if (!clientId) return;
  const loads = await caches.open(LOADS);
  await loads.put(loadKey(clientId), new Response(JSON.stringify({ version, time: Date.now() })));
}

async function buildOfLoad(clientId) {
  if (!clientId) return null;
  const record = await caches.match(loadKey(clientId), { cacheName: LOADS });
  return record ? (await record.json()).version : null;
}

// Drops the records of loads that have gone, and every build of this scope that neither this
// worker nor a remaining load runs. Not while a newer worker is filling its cache.
async function tidy() {
  if (self.registration.installing || self.registration.waiting) return;
  const clients = await self.clients.matchAll({ includeUncontrolled: true, type: 'all' });
  const live = new Set(clients.map((client) => loadKey(client.id)));
  const kept = new Set([CACHE]);
  const loads = await caches.open(LOADS);
  for (const key of await loads.keys()) {
    const record = await (await loads.match(key)).json();
    if (live.has(key.url) || Date.now() - record.time < LOAD_RECORD_MS) {
      kept.add(BUILD_PREFIX + record.version);
    } else {
      await loads.delete(key);
    }
  }
  for (const name of await caches.keys()) {
    if ((name.startsWith(BUILD_PREFIX) && !kept.has(name)) || await earlierWorkersCache(name)) {
      await caches.delete(name);
    }
  }
}

// Workers before this one named their caches "kerbwise-" and a version, whatever their scope:
// such a cache is this copy's if it holds nothing but files of this folder.
async function earlierWorkersCache(name) {
  if (!/^kerbwise-[0-9a-f]{16}$/.test(name)) return false;
  const keys = await (await caches.open(name)).keys();
  return keys.every((key) => key.url.startsWith(SCOPE) &&
    /^(icons\/)?[^/]*$/.test(key.url.slice(SCOPE.length).split('?')[0]));
}

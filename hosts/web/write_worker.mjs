// Writes the service worker of a built site: its list of files and their hashes come from the
// site folder itself, so that every file the page needs is cached, whatever the folder holds,
// and its version is the site's build id (hosts/web/assemble_site.mjs).
//   writeWorker(SITE_DIR, BUILD_ID)   writes SITE_DIR/sw.js from web/sw.js

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const defaultTemplate = fileURLToPath(new URL('../../web/sw.js', import.meta.url));

// Not cached: the worker itself; the note for whoever puts the folder on a server and
// Apache's settings (a server without them must still get an offline copy, and Apache refuses
// to serve .htaccess); the build id, which is always asked of the server; and the module as a
// script, which only a page opened from disk loads.
const uncached = (file) => ['sw.js', 'README.txt', 'build.txt', '.htaccess'].includes(file) ||
  /^kerbwise-wasm\.[0-9a-f]+\.js$/.test(file);

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

function siteFiles(site, dir = '') {
  const files = [];
  for (const entry of fs.readdirSync(path.join(site, dir), { withFileTypes: true })) {
    const file = dir ? dir + '/' + entry.name : entry.name;
    if (entry.isDirectory()) files.push(...siteFiles(site, file));
    else if (!uncached(file)) files.push(file);
  }
  return files.sort();
}

export function writeWorker(site, version, template = defaultTemplate) {
  const files = {};
  for (const file of siteFiles(site)) files[file] = sha256(fs.readFileSync(path.join(site, file)));
  const code = fs.readFileSync(template, 'utf8');
  const list = JSON.stringify(files, null, 2);
  fs.writeFileSync(path.join(site, 'sw.js'),
    code.replace('@VERSION@', () => version).replace('@FILES@', () => list));
}

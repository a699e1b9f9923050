// Writes the service worker of a built site: its list of files and their hashes come from the
// site folder itself, so that every file the page needs is cached, whatever the folder holds,
// and its version changes with any file of the site or with the worker's own code.
//   node write_worker.mjs SITE_DIR     writes SITE_DIR/sw.js from web/sw.js, prints the version

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const defaultTemplate = fileURLToPath(new URL('../../web/sw.js', import.meta.url));

// Neither the worker itself nor the note for whoever puts the folder on a server is cached:
// a server without the note must still get an offline copy.
const uncached = new Set(['sw.js', 'README.txt']);

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

function siteFiles(site, dir = '') {
  const files = [];
  for (const entry of fs.readdirSync(path.join(site, dir), { withFileTypes: true })) {
    const file = dir ? dir + '/' + entry.name : entry.name;
    if (entry.isDirectory()) files.push(...siteFiles(site, file));
    else if (!uncached.has(file)) files.push(file);
  }
  return files.sort();
}

export function writeWorker(site, template = defaultTemplate) {
  const files = {};
  for (const file of siteFiles(site)) files[file] = sha256(fs.readFileSync(path.join(site, file)));
  const code = fs.readFileSync(template, 'utf8');
  const list = JSON.stringify(files, null, 2);
  const version = sha256(list + code).slice(0, 16);
  fs.writeFileSync(path.join(site, 'sw.js'),
    code.replace('@VERSION@', () => version).replace('@FILES@', () => list));
  return version;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    console.error('usage: node write_worker.mjs SITE_DIR');
    process.exit(2);
  }
  console.log(writeWorker(process.argv[2]));
}

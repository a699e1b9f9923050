// What the browser tests' and the page timer's own servers share: which file of the site a
// request names, and the type it is served with.
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8', '.wasm': 'application/wasm',
};

export function contentType(file) {
  return types[path.extname(file)] || 'application/octet-stream';
}

// The file under `root` that the request path `urlPath` names (a folder's index.html), or null
// where it names none: nothing there, not a file, or outside `root`.
export function siteFile(root, urlPath) {
  let file = path.normalize(decodeURIComponent(urlPath));
  if (file.endsWith('/')) file += 'index.html';
  const full = path.join(root, file);
  const inside = path.relative(root, full);
  if (inside.startsWith('..') || path.isAbsolute(inside)) return null;
  return fs.existsSync(full) && fs.statSync(full).isFile() ? full : null;
}

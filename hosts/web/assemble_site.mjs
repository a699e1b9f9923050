// Puts a built site together from its plain files (web/ as it is, beside the trainer's
// kerbwise.js, kerbwise.wasm and the icons), so that a page can never combine two builds and its
// first picture needs as few requests as possible:
// - The scripts index.html names with `<script defer src>` are joined, in its order, into one
//   script, kerbwise-page.js; a script of the folder that neither index.html nor another page
//   (the study sheet's) names at all fails the build.
// - Every file the page loads carries a hash of its bytes in its name (style.3f2a….css), and
//   every reference to it in the site's text files says so. Only the pages themselves (*.html),
//   the worker, the note and the build id keep their names.
// - For a page opened from disk, which may not fetch a .wasm file, the module is also written
//   as a script (kerbwise-wasm.HASH.js) that the page loads only there.
// - The build id, a hash of everything the site holds and of the worker (PLAIN_DIR/sw.js),
//   goes into index.html (the meta named kerbwise-build), into build.txt (which the page
//   fetches past every cache to notice another build), and into the worker
//   (hosts/web/write_worker.mjs).
// - What index.html marks `data-inline` goes into it, so that its first picture needs no
//   request but index.html itself: a script (`<script data-inline src>`) as an inline script,
//   the style sheet (`<link rel="stylesheet" data-inline href>`) as a style element, a picture
//   (`<img data-inline src>`) as a data: address. The file itself is then left out of the site.
// - Every script and style the site's pages run is minified (terser and csso, pinned in
//   package-lock.json): the joined script, the inline scripts and style of index.html, the
//   trainer's scripts and the study sheet's. The files in web/ stay as they are written.
// - The inline scripts and styles of index.html are allowed by their hashes in the page's
//   policy, taken of them as minified.
// - An .htaccess beside the pages (Apache's settings for compression and caching) keeps its
//   name.
//   node assemble_site.mjs PLAIN_DIR SITE_DIR     prints the build id

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { minify as minifyStyle } from 'csso';
import { minify_sync as minifyScript } from 'terser';
import { writeWorker } from './write_worker.mjs';

class BuildError extends Error {}

// A script as small as terser makes it, its top-level names kept: the page's parts meet in
// globals (`kerbwise`, `Module`), and a script of its own may be read by another.
function smallScript(code, what) {
  try {
    return minifyScript(code, { compress: { passes: 2 }, mangle: true, format: { comments: false } }).code;
  } catch (error) {
    throw new BuildError(`${what} cannot be minified: ${error.message}`);
  }
}

function smallStyle(code, what) {
  try {
    return minifyStyle(code, { restructure: false }).css;
  } catch (error) {
    throw new BuildError(`${what} cannot be minified: ${error.message}`);
  }
}

function sha256(bytes, encoding = 'hex') {
  return crypto.createHash('sha256').update(bytes).digest(encoding);
}

function filesOf(dir, sub = '') {
  return fs.readdirSync(path.join(dir, sub), { withFileTypes: true }).flatMap((entry) => {
    const file = sub ? sub + '/' + entry.name : entry.name;
    return entry.isDirectory() ? filesOf(dir, file) : [file];
  }).sort();
}

const textTypes = new Set(['.html', '.css', '.js', '.webmanifest', '.json', '.txt', '.svg']);
// Kept by name: pages are reached by their address, the worker by its registration, and the
// note and the build id are read by people and by the page past every cache.
const keepsName = (file) => file.endsWith('.html') || ['sw.js', 'README.txt', 'build.txt', '.htaccess'].includes(file);

function hashedName(file, bytes) {
  const extension = path.extname(file);
  return file.slice(0, file.length - extension.length) + '.' + sha256(bytes).slice(0, 12) + extension;
}

// Every quoted or bracketed mention of a renamed file becomes its new name.
function rewrite(text, renamed) {
  let result = text;
  for (const [from, to] of renamed) {
    const escaped = from.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    result = result.replace(new RegExp(`(["'(])(\\./)?${escaped}(?=["')?#])`, 'g'), (_, open, dot) => open + (dot || '') + to);
  }
  return result;
}

const scriptTag = /<script defer src="([^"]+)"><\/script>\n?/g;

export function assembleSite(plain, site) {
  const worker = path.join(plain, 'sw.js');
  const indexFile = path.join(plain, 'index.html');
  let index = fs.readFileSync(indexFile, 'utf8');
  const joined = [...index.matchAll(scriptTag)].map((match) => match[1]);
  if (joined.length === 0) throw new BuildError('index.html names no <script defer src="...">');
  const all = filesOf(plain);
  for (const file of joined) {
    if (!all.includes(file)) throw new BuildError(`index.html names ${file}, which the site lacks`);
  }
  // Another page of the folder (the study sheet, sheet.html) names the scripts it loads, which
  // stay files of their own.
  const otherPages = all.filter((file) => file.endsWith('.html') && file !== 'index.html')
    .map((file) => fs.readFileSync(path.join(plain, file), 'utf8'));
  for (const file of all) {
    if (file.endsWith('.js') && file !== 'sw.js' && !joined.includes(file) && !index.includes(`"${file}"`) &&
        !otherPages.some((text) => text.includes(`"${file}"`))) {
      throw new BuildError(`${file} is not named by index.html (<script defer src="${file}">) or another page`);
    }
  }

  const inlined = new Set();
  const inline = (file) => {
    if (!all.includes(file)) throw new BuildError(`index.html inlines ${file}, which the site lacks`);
    inlined.add(file);
    return fs.readFileSync(path.join(plain, file));
  };
  index = index
    .replace(/<script data-inline src="([^"]+)"><\/script>/g, (_, file) => `<script>\n${inline(file)}</script>`)
    .replace(/<link rel="stylesheet" data-inline href="([^"]+)">/g, (_, file) => `<style>\n${inline(file)}</style>`)
    .replace(/(<img\b[^>]*?) data-inline src="([^"]+\.png)"/g,
      (_, start, file) => `${start} src="data:image/png;base64,${inline(file).toString('base64')}"`);
  if (index.includes('data-inline')) throw new BuildError('index.html marks something data-inline that cannot be inlined');
  let inlineScripts = 0;
  index = index
    .replace(/<script>([\s\S]*?)<\/script>/g, (_, code) => `<script>${smallScript(code, `index.html's inline script ${++inlineScripts}`)}</script>`)
    .replace(/<style>([\s\S]*?)<\/style>/g, (_, code) => `<style>${smallStyle(code, 'index.html\'s style')}</style>`);

  const contents = new Map();
  for (const file of all) {
    if (joined.includes(file) || inlined.has(file) || file === 'sw.js') continue;
    let bytes = fs.readFileSync(path.join(plain, file));
    if (file.endsWith('.js')) bytes = Buffer.from(smallScript(bytes.toString('utf8'), file));
    else if (file.endsWith('.css')) bytes = Buffer.from(smallStyle(bytes.toString('utf8'), file));
    contents.set(file, bytes);
  }
  const page = 'kerbwise-page.js';
  if (all.includes(page)) throw new BuildError(`${page} is the joined script's name`);
  // The joined script sits where index.html named the first of its parts.
  let first = true;
  index = index.replace(scriptTag, () => {
    if (!first) return '';
    first = false;
    return `<script defer src="${page}"></script>\n`;
  });
  contents.set('index.html', Buffer.from(index));
  // A strict part keeps its strictness to itself, in a function of its own, as a script of its
  // own had it; a part that is not strict (Emscripten's loader, whose declarations are global)
  // goes in as it is, and the joined script as a whole is not strict.
  const parts = joined.map((file) => {
    const code = fs.readFileSync(path.join(plain, file), 'utf8');
    const strict = /^(\s*\/\/[^\n]*\n)*\s*'use strict';/.test(code);
    return `// --- ${file}\n` + (strict ? `(function () {\n${code}\n}());\n` : code + '\n;\n');
  });
  contents.set(page, Buffer.from(smallScript(parts.join(''), page)));
  if (contents.has('kerbwise.wasm')) {
    contents.set('kerbwise-wasm.js', Buffer.from(
      '// The trainer\'s WebAssembly module for a page opened from disk, which may not fetch it.\n' +
      `(self.kerbwise = self.kerbwise || {}).moduleBase64 = '${contents.get('kerbwise.wasm').toString('base64')}';\n`));
  }

  // Files that name no other go first, so that a name is final before anything mentions it.
  const renamed = new Map();
  const isText = (file) => textTypes.has(path.extname(file));
  const order = [...contents.keys()].filter((file) => !keepsName(file))
    .sort((a, b) => (isText(a) - isText(b)) || (a === page) - (b === page));
  for (const file of order) {
    if (isText(file)) contents.set(file, Buffer.from(rewrite(contents.get(file).toString('utf8'), renamed)));
    renamed.set(file, hashedName(file, contents.get(file)));
  }
  for (const file of contents.keys()) {
    if (keepsName(file) && isText(file)) contents.set(file, Buffer.from(rewrite(contents.get(file).toString('utf8'), renamed)));
  }

  // The page's own inline scripts and styles are allowed by their hashes, whatever they say.
  let html = contents.get('index.html').toString('utf8');
  const hashes = (tag) => [...html.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g'))]
    .map((match) => `'sha256-${sha256(match[1], 'base64')}'`).join(' ');
  for (const [mark, tag] of [['@SCRIPT_HASHES@', 'script'], ['@STYLE_HASHES@', 'style']]) {
    if (!html.includes(mark)) throw new BuildError(`index.html has no ${mark} in its policy`);
    html = html.replace(mark, hashes(tag));
  }
  // The build: the page, which names every hashed file, every page that keeps its name, and
  // the worker's code.
  const id = sha256([html, ...[...contents].filter(([file]) => keepsName(file) && file !== 'index.html')
    .map(([file, bytes]) => file + '\0' + sha256(bytes)), fs.readFileSync(worker, 'utf8')].join('\0')).slice(0, 16);
  if (!html.includes('@BUILD@')) throw new BuildError('index.html has no @BUILD@');
  contents.set('index.html', Buffer.from(html.replace('@BUILD@', id)));
  contents.set('build.txt', Buffer.from(id + '\n'));

  fs.rmSync(site, { recursive: true, force: true });
  for (const [file, bytes] of contents) {
    const target = path.join(site, renamed.get(file) || file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, bytes);
  }
  writeWorker(site, id, worker);
  return id;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 4) {
    console.error('usage: node assemble_site.mjs PLAIN_DIR SITE_DIR');
    process.exit(2);
  }
  try {
    console.log(assembleSite(process.argv[2], process.argv[3]));
  } catch (error) {
    if (!(error instanceof BuildError)) throw error;
    console.error('assemble_site: ' + error.message);
    process.exit(1);
  }
}

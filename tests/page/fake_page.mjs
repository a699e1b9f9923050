// A small stand-in for a browser, enough for the page's own scripts: index.html parsed into a
// tree of elements, its scripts run in the order a browser runs them (each one in its place,
// the deferred ones after the document), events with capture and bubbling, a clock and timers
// that move only when a test says so, and a trainer that records what the page hands it.
// No layout: a finger presses an element, and lifts on it unless it is told where else.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const here = path.dirname(new URL(import.meta.url).pathname);
export const webDir = path.resolve(here, '../../web');

const VOID = new Set(['meta', 'link', 'img', 'input', 'br', 'hr', 'source']);

class Target {
  constructor() {
    this.listeners = [];
  }

  addEventListener(type, listener, options) {
    const capture = options === true || Boolean(options && options.capture);
    this.listeners.push({ type, listener, capture });
  }

  removeEventListener(type, listener, options) {
    const capture = options === true || Boolean(options && options.capture);
    this.listeners = this.listeners.filter((l) => !(l.type === type && l.listener === listener && l.capture === capture));
  }

  dispatchEvent(event) {
    return dispatch(this, event);
  }
}

class Event {
  constructor(type, init = {}) {
    Object.assign(this, { bubbles: false, detail: 0 }, init);
    this.type = type;
    this.defaultPrevented = false;
    this.stopped = false;
  }

  preventDefault() {
    this.defaultPrevented = true;
  }

  stopPropagation() {
    this.stopped = true;
  }
}

function dispatch(target, event) {
  event.target = target;
  const chain = [];
  for (let at = target; at; at = at.parentNode || at.defaultView || null) chain.push(at);
  const call = (at, capture) => {
    event.currentTarget = at;
    for (const l of [...at.listeners]) {
      if (l.type !== event.type || (capture !== null && l.capture !== capture)) continue;
      if (typeof l.listener === 'function') l.listener.call(at, event); else l.listener.handleEvent(event);
    }
  };
  for (let i = chain.length - 1; i > 0 && !event.stopped; i--) call(chain[i], true);
  if (!event.stopped) call(target, null);
  for (let i = 1; i < chain.length && event.bubbles && !event.stopped; i++) call(chain[i], false);
  return !event.defaultPrevented;
}

// Simple selectors, as the page uses them: tag, #id, .class, [attribute], :not(simple),
// compounds of those, descendants of them, and lists of them separated by commas.
function parseSelector(text) {
  return text.split(',').map((part) => {
    const [last, ...above] = part.trim().split(/\s+/).map(parseCompound).reverse();
    return (element) => {
      if (!last(element)) return false;
      let at = element.parentNode;
      for (const test of above) {
        while (at instanceof Element && !test(at)) at = at.parentNode;
        if (!(at instanceof Element)) return false;
        at = at.parentNode;
      }
      return true;
    };
  }).reduce((a, b) => (element) => a(element) || b(element));
}

function parseCompound(part) {
  {
    const tests = [];
    const pattern = /:not\(([^)]*)\)|#([\w-]+)|\.([\w-]+)|\[([\w-]+)(?:="([^"]*)")?\]|([a-zA-Z][\w-]*)/g;
    for (const match of part.matchAll(pattern)) {
      if (match[1] !== undefined) {
        const inner = parseSelector(match[1]);
        tests.push((element) => !inner(element));
      } else if (match[2]) tests.push((element) => element.id === match[2]);
      else if (match[3]) tests.push((element) => element.classList.contains(match[3]));
      else if (match[4] && match[5] !== undefined) tests.push((element) => element.getAttribute(match[4]) === match[5]);
      else if (match[4]) tests.push((element) => element.hasAttribute(match[4]));
      else tests.push((element) => element.localName === match[6].toLowerCase());
    }
    return (element) => tests.every((test) => test(element));
  }
}

class Node extends Target {
  constructor(document) {
    super();
    this.ownerDocument = document;
    this.parentNode = null;
    this.childNodes = [];
  }

  get isConnected() {
    let at = this;
    while (at.parentNode) at = at.parentNode;
    return at === this.ownerDocument;
  }

  get firstChild() {
    return this.childNodes[0] || null;
  }

  get children() {
    return this.childNodes.filter((node) => node instanceof Element);
  }

  get childElementCount() {
    return this.children.length;
  }

  get lastElementChild() {
    const list = this.children;
    return list[list.length - 1] || null;
  }

  get textContent() {
    return this.childNodes.map((node) => node.textContent).join('');
  }

  set textContent(text) {
    this.replaceChildren(...(text === '' ? [] : [new Text(this.ownerDocument, String(text))]));
  }

  insertBefore(node, before) {
    if (node.parentNode) node.parentNode.removeChild(node);
    const at = before ? this.childNodes.indexOf(before) : -1;
    if (at < 0) this.childNodes.push(node); else this.childNodes.splice(at, 0, node);
    node.parentNode = this;
    return node;
  }

  appendChild(node) {
    return this.insertBefore(node, null);
  }

  append(...nodes) {
    for (const node of nodes) this.appendChild(typeof node === 'string' ? new Text(this.ownerDocument, node) : node);
  }

  removeChild(node) {
    this.childNodes.splice(this.childNodes.indexOf(node), 1);
    node.parentNode = null;
    return node;
  }

  remove() {
    if (this.parentNode) this.parentNode.removeChild(this);
  }

  replaceChildren(...nodes) {
    while (this.childNodes.length) this.removeChild(this.childNodes[0]);
    this.append(...nodes);
  }

  contains(node) {
    for (let at = node; at; at = at.parentNode) if (at === this) return true;
    return false;
  }

  *descendants() {
    for (const child of this.children) {
      yield child;
      yield* child.descendants();
    }
  }

  querySelectorAll(selector) {
    const matches = parseSelector(selector);
    return [...this.descendants()].filter(matches);
  }

  querySelector(selector) {
    return this.querySelectorAll(selector)[0] || null;
  }
}

class Text extends Node {
  constructor(document, data) {
    super(document);
    this.data = data;
  }

  get textContent() {
    return this.data;
  }
}

class ClassList {
  constructor(element) {
    this.element = element;
  }

  get names() {
    return (this.element.getAttribute('class') || '').split(/\s+/).filter(Boolean);
  }

  set names(list) {
    this.element.setAttribute('class', list.join(' '));
  }

  contains(name) {
    return this.names.includes(name);
  }

  add(...names) {
    this.names = [...new Set([...this.names, ...names])];
  }

  remove(...names) {
    this.names = this.names.filter((name) => !names.includes(name));
  }

  toggle(name, force) {
    const on = force === undefined ? !this.contains(name) : Boolean(force);
    if (on) this.add(name); else this.remove(name);
    return on;
  }
}

class Style {
  setProperty(name, value) {
    this[name] = String(value);
  }

  getPropertyValue(name) {
    return this[name] || '';
  }
}

const dataName = (key) => 'data-' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());

class Element extends Node {
  constructor(document, name) {
    super(document);
    this.localName = name.toLowerCase();
    this.tagName = name.toUpperCase();
    this.attributes = new Map();
    this.style = new Style();
    this.classList = new ClassList(this);
    this.dataset = new Proxy({}, {
      get: (_, key) => (typeof key === 'string' ? this.getAttribute(dataName(key)) ?? undefined : undefined),
      set: (_, key, value) => {
        this.setAttribute(dataName(key), value);
        return true;
      },
      has: (_, key) => this.hasAttribute(dataName(key)),
    });
    this.captured = new Set();
  }

  getAttribute(name) {
    return this.attributes.has(name) ? this.attributes.get(name) : null;
  }

  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }

  removeAttribute(name) {
    this.attributes.delete(name);
  }

  hasAttribute(name) {
    return this.attributes.has(name);
  }

  get id() {
    return this.getAttribute('id') || '';
  }

  get content() {
    return this.getAttribute('content') || '';
  }

  get src() {
    return this.getAttribute('src') || '';
  }

  set src(value) {
    this.setAttribute('src', value);
  }

  get href() {
    return this.getAttribute('href') || '';
  }

  set href(value) {
    this.setAttribute('href', value);
  }

  set id(value) {
    this.setAttribute('id', value);
  }

  get className() {
    return this.getAttribute('class') || '';
  }

  set className(value) {
    this.setAttribute('class', value);
  }

  get hidden() {
    return this.hasAttribute('hidden');
  }

  set hidden(value) {
    if (value) this.setAttribute('hidden', ''); else this.removeAttribute('hidden');
  }

  // Shown when neither it nor a parent is hidden.
  get offsetParent() {
    for (let at = this; at && at instanceof Element; at = at.parentNode) if (at.hidden) return null;
    return this.isConnected ? this.parentNode : null;
  }

  get offsetWidth() {
    return 0;
  }

  get offsetHeight() {
    return 0;
  }

  get clientWidth() {
    return this.ownerDocument.defaultView.innerWidth;
  }

  get clientHeight() {
    return this.ownerDocument.defaultView.innerHeight;
  }

  getBoundingClientRect() {
    const number = (value) => parseFloat(value) || 0;
    const left = number(this.style.left);
    const top = number(this.style.top);
    const width = number(this.style.width);
    const height = number(this.style.height);
    return { left, top, width, height, x: left, y: top, right: left + width, bottom: top + height };
  }

  matches(selector) {
    return parseSelector(selector)(this);
  }

  closest(selector) {
    const matches = parseSelector(selector);
    for (let at = this; at instanceof Element; at = at.parentNode) if (matches(at)) return at;
    return null;
  }

  focus() {
    const document = this.ownerDocument;
    if (document.activeElement === this) return;
    const before = document.activeElement;
    document.activeElement = this;
    if (before && before !== document.body) before.dispatchEvent(new Event('blur'));
  }

  blur() {
    if (this.ownerDocument.activeElement === this) this.ownerDocument.activeElement = this.ownerDocument.body;
  }

  click() {
    this.dispatchEvent(new Event('click', { bubbles: true, detail: 0 }));
  }

  setPointerCapture(id) {
    this.captured.add(id);
  }

  releasePointerCapture(id) {
    if (this.captured.delete(id)) this.dispatchEvent(new Event('lostpointercapture', { bubbles: true, pointerId: id }));
  }

  hasPointerCapture(id) {
    return this.captured.has(id);
  }
}

const context2d = () => new Proxy({}, {
  get: (target, key) => (key in target ? target[key] : () => {}),
  set: (target, key, value) => {
    target[key] = value;
    return true;
  },
});

class HTMLElement extends Element {}
class HTMLScriptElement extends HTMLElement {}
class HTMLLinkElement extends HTMLElement {}
class HTMLCanvasElement extends HTMLElement {
  constructor(document, name) {
    super(document, name);
    this.width = 300;
    this.height = 150;
  }

  getContext() {
    this.context = this.context || context2d();
    return this.context;
  }
}
class HTMLImageElement extends HTMLElement {
  get width() {
    return Number(this.getAttribute('width')) || 0;
  }

  get height() {
    return Number(this.getAttribute('height')) || 0;
  }
}
const CLASSES = { script: HTMLScriptElement, link: HTMLLinkElement, canvas: HTMLCanvasElement, img: HTMLImageElement };

class Document extends Node {
  constructor(window) {
    super(null);
    this.ownerDocument = this;
    this.defaultView = window;
    this.readyState = 'loading';
    this.visibilityState = 'visible';
    this.fullscreenEnabled = false;
    this.fullscreenElement = null;
    this.activeElement = null;
  }

  get parentNode() {
    return null;
  }

  set parentNode(_) {}

  createElement(name) {
    return new (CLASSES[name.toLowerCase()] || HTMLElement)(this, name);
  }

  createTextNode(text) {
    return new Text(this, text);
  }

  get documentElement() {
    return this.children[0];
  }

  get head() {
    return this.querySelector('head');
  }

  get body() {
    return this.querySelector('body');
  }

  getElementById(id) {
    return this.querySelector('#' + id);
  }

  // The element a finger is over: the one it pressed, or, should that be drawn again
  // meanwhile, the key of the same name in its place.
  elementFromPoint(x) {
    const element = this.defaultView.spots[x];
    if (!element) return this.body;
    if (element.isConnected) return element;
    const key = element.dataset.key;
    return (key && this.querySelectorAll('button.key').find((b) => b.dataset.key === key)) || this.body;
  }
}

function attributesOf(text) {
  const attributes = [];
  for (const match of text.matchAll(/([^\s=>/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g)) {
    attributes.push([match[1], match[2] ?? match[3] ?? match[4] ?? '']);
  }
  return attributes;
}

// A trainer of the page's own interface: it records every key and text it is handed, and
// shows what a test tells it to.
function fakeTrainer(window) {
  const strings = new Map();
  let next = 16;
  const trainer = {
    keys: [],
    holds: [],
    _kerbwise_web_texts: (size) => {
      const at = next;
      next += size;
      return at;
    },
    lengthBytesUTF8: (string) => Buffer.byteLength(string),
    stringToUTF8: (string, at) => strings.set(at, string),
    _kerbwise_web_key: (name) => {
      trainer.keys.push(strings.get(name));
      return 1;
    },
    _kerbwise_web_text: (at) => trainer.keys.push({ text: strings.get(at) }),
    _kerbwise_web_hold: (on) => trainer.holds.push(on),
    wakes: 0,
    _kerbwise_web_wake: () => {
      trainer.wakes += 1;
    },
  };
  return trainer;
}

// Loads web/index.html (or another page, `file`) with its scripts. `room`: [width, height] in
// CSS pixels; `touch`: whether a finger is the pointer (the on-screen keys show at first).
export function loadPage({ file = 'index.html', room = [390, 844], touch = true, protocol = 'file:', wasm = true, typeAhead = 0 } = {}) {
  const timers = [];
  let clock = 1000;
  let timerId = 0;
  const errors = [];
  const sandbox = new Target();
  Object.assign(sandbox, {
    console, URL, Promise, queueMicrotask, atob, btoa, Uint8Array, Map, Set, JSON, Math, Object, Array,
    Number, String, Boolean, Error, Symbol, Proxy, Reflect,
    WebAssembly: wasm ? WebAssembly : undefined,
    Event, HTMLElement, HTMLScriptElement, HTMLLinkElement, HTMLCanvasElement, HTMLImageElement,
    innerWidth: room[0], innerHeight: room[1], devicePixelRatio: 2,
    spots: [null],
    performance: { now: () => clock, timeOrigin: 0 },
    setTimeout: (fn, ms = 0) => {
      timers.push({ id: ++timerId, at: clock + Math.max(0, ms), fn });
      return timerId;
    },
    clearTimeout: (id) => {
      const at = timers.findIndex((timer) => timer.id === id);
      if (at >= 0) timers.splice(at, 1);
    },
    matchMedia: (query) => ({
      matches: query.includes('pointer: coarse') ? touch : false,
      addEventListener() {}, removeEventListener() {},
    }),
    getComputedStyle: () => ({ paddingLeft: '0px', paddingTop: '0px', paddingRight: '0px', paddingBottom: '0px' }),
    navigator: { userActivation: { hasBeenActive: false } },
    location: {
      protocol, pathname: '/kerbwise/index.html', search: '', hash: '',
      href: protocol + '//here/kerbwise/index.html', reload() {}, replace() {},
    },
    sessionStorage: { getItem: () => null, setItem() {} },
    fetch: () => new Promise(() => {}),
    ImageData: class { constructor(w, h) { this.width = w; this.height = h; this.data = new Uint8ClampedArray(w * h * 4); } },
    Uint8ClampedArray,
  });
  const document = new Document(sandbox);
  sandbox.document = document;
  sandbox.window = sandbox;
  sandbox.self = sandbox;
  sandbox.addEventListener('error', (event) => errors.push(String(event.message)));
  const context = vm.createContext(sandbox);

  const run = (code, name) => {
    try {
      vm.runInContext(code, context, { filename: name });
    } catch (error) {
      throw new Error(`${name} threw while the page loaded: ${error.stack || error}`);
    }
  };
  const source = (file) => fs.readFileSync(path.join(webDir, file), 'utf8');

  // The document, parsed as it arrives; a script that is not deferred runs at its end tag.
  // The figures the site's build fills in, as a test gives them: `typeAhead` keys kept while
  // the trainer starts.
  const html = source(file).replace('@TYPE_AHEAD@', String(typeAhead));
  const deferred = [];
  let open = document;
  const tokens = /<!--[\s\S]*?-->|<!DOCTYPE[^>]*>|<(\/?)([a-zA-Z][\w-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|([^<]+)/g;
  let match;
  while ((match = tokens.exec(html)) !== null) {
    const [, closing, name, attributeText, text] = match;
    if (text !== undefined) {
      if (open !== document && text.trim() !== '') open.appendChild(new Text(document, text));
      continue;
    }
    if (!name) continue;
    if (closing) {
      open = open.parentNode || document;
      continue;
    }
    const element = document.createElement(name);
    for (const [key, value] of attributesOf(attributeText.replace(/\/$/, ''))) element.setAttribute(key, value);
    open.appendChild(element);
    if (name.toLowerCase() === 'script') {
      const end = html.indexOf('</script>', tokens.lastIndex);
      const inline = html.slice(tokens.lastIndex, end);
      tokens.lastIndex = end + '</script>'.length;
      const src = element.getAttribute('src');
      if (inline.trim()) element.appendChild(new Text(document, inline));
      if (src && element.hasAttribute('defer')) deferred.push(src);
      else if (src) run(source(src), src);
      else run(inline, `${file} (inline script)`);
    } else if (!VOID.has(name.toLowerCase())) {
      open = element;
    }
  }
  document.readyState = 'interactive';
  for (const src of deferred) run(source(src), src);
  document.dispatchEvent(new Event('DOMContentLoaded'));
  document.readyState = 'complete';
  sandbox.dispatchEvent(new Event('load'));

  const trainer = fakeTrainer(sandbox);
  const fingers = new Map();
  const page = {
    window: sandbox,
    document,
    trainer,
    errors,
    byId: (id) => document.getElementById(id),
    now: () => clock,
    // Moves the clock on, running every timer that falls due.
    advance(ms) {
      const until = clock + ms;
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        if (!timers.length || timers[0].at > until) break;
        const timer = timers.shift();
        clock = timer.at;
        timer.fn();
      }
      clock = until;
    },
    // The trainer's module has loaded and runs: it waits in the title's pause, where the keys
    // kept while it started reach it, and from then on every key does.
    start() {
      Object.assign(sandbox.Module, trainer);
      sandbox.Module.onRuntimeInitialized();
      page.hint({ kind: 'none', scene: 'banner', choices: [] });
      page.advance(0);
    },
    // The trainer waits for `hint` ({kind, scene, choices, progressText}).
    hint(hint) {
      const p = sandbox.Module.page;
      p.hintBegin(hint.kind, hint.scene || '', hint.progressText || '', hint.mostChoices || 23, !!hint.actsWhenThePauseEnds);
      if (hint.progress) p.hintProgress(hint.progress);
      for (const choice of hint.choices || []) p.hintChoice({ text: '', row: 0, effect: 'none', ...choice });
      p.hintEnd();
    },
    key: (label) => document.querySelectorAll('button.key').find((b) => b.dataset.key === label) || null,
    keys: () => document.querySelectorAll('button.key').map((b) => b.dataset.key),
    // A finger (pointer `id`) lands on `element`: where it lands is `element`'s spot.
    // On the canvas a finger lands at `point` ({x, y}, CSS pixels) instead.
    down(element, id = 1, { type = 'touch', point } = {}) {
      sandbox.spots.push(element);
      const at = point || { x: sandbox.spots.length - 1, y: 0 };
      fingers.set(id, { element, at });
      element.dispatchEvent(new Event('pointerdown', {
        bubbles: true, pointerId: id, pointerType: type, button: 0, clientX: at.x, clientY: at.y, timeStamp: clock,
      }));
    },
    // The finger lifts where it landed (or over `on`, an element or null for nothing, or at
    // `point`), on the element it landed on: as a browser sends it, to the pressed element.
    up(id = 1, { on, point, type = 'pointerup' } = {}) {
      const finger = fingers.get(id);
      fingers.delete(id);
      let at = point || finger.at;
      if (on !== undefined) {
        sandbox.spots.push(on);
        at = { x: on ? sandbox.spots.length - 1 : 0, y: 0 };
      }
      const target = finger.element.isConnected ? finger.element : document.body;
      target.dispatchEvent(new Event(type, { bubbles: true, pointerId: id, clientX: at.x, clientY: at.y, timeStamp: clock }));
    },
    tap(element, id = 1) {
      page.down(element, id);
      page.up(id);
    },
    keydown(key, init = {}) {
      const target = document.activeElement || document.body;
      return target.dispatchEvent(new Event('keydown', { bubbles: true, key, code: '', timeStamp: clock, ...init }));
    },
    fire: (target, type, init = {}) => target.dispatchEvent(new Event(type, { bubbles: true, ...init })),
    // Lets the page's queued work (the reader's update) run.
    settle: () => new Promise((resolve) => setImmediate(resolve)),
  };
  return page;
}

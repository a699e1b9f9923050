// One small interface to three browser engines, so that every scenario of the browser test runs
// unchanged in each of them:
//   chromium  Debian's Chromium, headless, through Playwright (playwright-core)
//   firefox   Debian's Firefox ESR, headless, through puppeteer-core over WebDriver BiDi
//   webkit    Debian's WebKitGTK MiniBrowser through its WebDriver (WebKitWebDriver) and
//             selenium-webdriver, on a private Xvfb server
//
// openEngine(name, options) starts a browser with a profile of its own and returns a Browser:
//   open(url)                 load a page
//   evaluate(fn, ...args)     run fn(...args) in the page (args and result plain JSON)
//   press(key)                a key by its name ("a", "Escape", "F2", "Shift+F2", "Alt+Enter")
//   type(text)                characters, each as a key of its own, accented ones included
//   tap(selector)             a tap on an element: a touch where the engine has touch, else a click
//   tapAt(x, y)               the same at a point of the viewport (Chromium and Firefox)
//   pointer(steps)            one finger (or the mouse) down at the first point of `steps`,
//                             moved through the others and lifted at the last: [[x, y], ...]
//   viewport(width, height)   the size of the page's viewport in CSS pixels
//   screenshot(file)          a PNG of the viewport
//   pdf(file, format)         the page printed to a PDF file on paper of `format` ("A4",
//                             "Letter") as the print dialog's defaults print it (Chromium and
//                             Firefox)
//   problems()                the page's errors and any request to another site, so far
//   close()                   end the browser and every process it started
// Every process an engine starts carries `marker` in its environment, so that the test can
// tell afterwards that none of them is left.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

export const engineNames = ['chromium', 'firefox', 'webkit'];

const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Addresses a page of this site may ask for: the server's own, the file it was opened from and
// the module embedded as data. Anything else is a request to another site.
function foreign(url, origin) {
  return !(url.startsWith(origin + '/') || url.startsWith('file://') || url.startsWith('data:') ||
    url.startsWith('about:') || url.startsWith('blob:'));
}

class Browser {
  constructor(name, options) {
    this.name = name;
    this.origin = options.origin;
    this.found = [];  // page errors and foreign requests, as sentences
  }

  // Where the engine reports page errors and requests itself.
  watchRequest(url) {
    if (foreign(url, this.origin)) this.found.push(`asked another site for ${url}`);
  }

  async problems() {
    return this.found;
  }

  // Once only, however often it is asked for.
  close() {
    this.closing ||= this.shutdown();
    return this.closing;
  }
}

// Playwright's and puppeteer's pages report errors and requests, and load, run scripts and
// take screenshots, alike.
class PageBrowser extends Browser {
  watch(options) {
    this.page.on('pageerror', (error) => this.found.push(`page error: ${error.message}`));
    this.page.on('console', (message) => {
      if (message.type() === 'error') this.found.push(`console: ${message.text().slice(0, 200)}`);
    });
    this.page.on('request', (request) => this.watchRequest(request.url()));
    this.touch = Boolean(options.touch);
  }

  async open(url) {
    await this.page.goto(url, { waitUntil: 'domcontentloaded' });
  }

  async evaluate(fn, ...args) {
    return this.page.evaluate(`(${fn})(...${JSON.stringify(args)})`);
  }

  async screenshot(file) {
    await this.page.screenshot({ path: file });
  }

  async pdf(file, format) {
    await this.page.pdf({ path: file, format });
  }
}

// Playwright's and puppeteer's mice alike.
async function mousePath(mouse, steps) {
  await mouse.move(...steps[0]);
  await mouse.down();
  for (const step of steps.slice(1)) await mouse.move(...step);
  await mouse.up();
}

// --- Chromium -------------------------------------------------------------------------------

class ChromiumBrowser extends PageBrowser {
  async start(options) {
    const { chromium } = await import('playwright-core');
    const flags = ['--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'];
    this.context = await chromium.launchPersistentContext(options.profile, {
      executablePath: '/usr/bin/chromium', headless: true, args: flags,
      viewport: options.viewport, hasTouch: Boolean(options.touch), isMobile: Boolean(options.mobile),
      deviceScaleFactor: options.deviceScaleFactor || 1,
      javaScriptEnabled: options.javaScript !== false,
      serviceWorkers: options.serviceWorkers === false ? 'block' : 'allow',
      env: { ...process.env, ...options.env },
    });
    // Chromium cannot be started without WebAssembly: the page is given none.
    if (options.webAssembly === false) await this.context.addInitScript(() => { delete window.WebAssembly; });
    this.page = this.context.pages()[0] || await this.context.newPage();
    this.watch(options);
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // Playwright types a character its US layout lacks as text alone, with no key event; a
  // keyboard that has the key (or composes it) sends one, so send that through the protocol.
  async type(text) {
    for (const character of text) {
      if (/^[\x20-\x7e]$/.test(character)) {
        await this.page.keyboard.press(character);
        continue;
      }
      this.cdp ||= await this.context.newCDPSession(this.page);
      for (const type of ['keyDown', 'keyUp']) {
        await this.cdp.send('Input.dispatchKeyEvent',
          { type, key: character, text: type === 'keyDown' ? character : undefined });
      }
    }
  }

  async tap(selector) {
    const target = this.page.locator(selector).first();
    if (this.touch) await target.tap(); else await target.click();
  }

  async tapAt(x, y) {
    if (this.touch) await this.page.touchscreen.tap(x, y); else await this.page.mouse.click(x, y);
  }

  async insertText(text) {
    await this.page.keyboard.insertText(text);
  }

  async pointer(steps) {
    if (!this.touch) return mousePath(this.page.mouse, steps);
    this.cdp ||= await this.context.newCDPSession(this.page);
    const at = ([x, y]) => [{ x, y }];
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(steps[0]) });
    for (const step of steps.slice(1)) {
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(step) });
    }
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async viewport(width, height) {
    await this.page.setViewportSize({ width, height });
  }

  async shutdown() {
    if (this.context) await this.context.close();
  }
}

// --- Firefox --------------------------------------------------------------------------------

class FirefoxBrowser extends PageBrowser {
  async start(options) {
    const { default: puppeteer } = await import('puppeteer-core');
    const prefs = {};
    // Firefox ignores emulated touch; these prefs make its pointer a finger, and its taps
    // arrive as touch.
    if (options.touch) Object.assign(prefs, { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 });
    if (options.javaScript === false) prefs['javascript.enabled'] = false;
    if (options.webAssembly === false) prefs['javascript.options.wasm'] = false;
    if (options.serviceWorkers === false) prefs['dom.serviceWorkers.enabled'] = false;
    this.browser = await puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
      userDataDir: options.profile, extraPrefsFirefox: prefs, defaultViewport: null,
      env: { ...process.env, ...options.env },
    });
    this.page = (await this.browser.pages())[0] || await this.browser.newPage();
    this.scale = options.deviceScaleFactor || 1;
    if (options.viewport) await this.viewport(options.viewport.width, options.viewport.height);
    this.watch(options);
  }

  async press(key) {
    const parts = key.length > 1 ? key.split('+') : [key];
    const last = parts.pop();
    for (const modifier of parts) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(last === 'Space' ? ' ' : last);
    for (const modifier of parts.reverse()) await this.page.keyboard.up(modifier);
  }

  async type(text) {
    for (const character of text) await this.page.keyboard.press(character);
  }

  async tap(selector) {
    const target = await this.page.waitForSelector(selector, { visible: true, timeout: 5000 });
    if (this.touch) await target.tap(); else await target.click();
    await target.dispose();
  }

  async tapAt(x, y) {
    if (this.touch) await this.page.touchscreen.tap(x, y); else await this.page.mouse.click(x, y);
  }

  async insertText(text) {
    for (const character of text) await this.page.keyboard.sendCharacter(character);
  }

  async pointer(steps) {
    if (!this.touch) return mousePath(this.page.mouse, steps);
    const finger = await this.page.touchscreen.touchStart(...steps[0]);
    for (const step of steps.slice(1)) await finger.move(...step);
    await finger.end();
  }

  async viewport(width, height) {
    await this.page.setViewport({ width, height, deviceScaleFactor: this.scale });
  }

  async shutdown() {
    if (this.browser) await this.browser.close();
  }
}

// --- WebKit ---------------------------------------------------------------------------------

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.end();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

// A process in a group of its own, so that ending the group ends whatever it started too.
function startGroup(command, args, env, stdio) {
  const child = spawn(command, args, { env, detached: true, stdio });
  child.exited = new Promise((resolve) => child.on('exit', resolve));
  return child;
}

async function endGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {}
  const done = await Promise.race([child.exited.then(() => true), delay(5000).then(() => false)]);
  if (!done) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
    await child.exited;
  }
}

// The page keeps its own errors (Module.page.errors): WebDriver reports none.
function pageErrorsAndRequests() {
  const errors = (window.Module && window.Module.page && window.Module.page.errors) || [];
  const requests = performance.getEntriesByType('resource').map((entry) => entry.name);
  return { errors: errors.slice(), requests, address: location.href };
}

class WebKitBrowser extends Browser {
  async start(options) {
    const { Builder, Key } = await import('selenium-webdriver');
    this.Key = Key;
    const env = { ...process.env, ...options.env };
    const log = fs.openSync(path.join(options.profile, 'webkit.log'), 'a');
    // Room for a 1700x1300 viewport and the window around it.
    this.xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', '2000x1600x24', '-nolisten', 'tcp'],
      env, ['ignore', log, log, 'pipe']);
    const display = await new Promise((resolve, reject) => {
      let text = '';
      this.xvfb.stdio[3].on('data', (data) => {
        text += data;
        if (text.includes('\n')) resolve(text.trim());
      });
      this.xvfb.exited.then(() => reject(new Error('Xvfb ended before it had a display')));
    });
    env.DISPLAY = ':' + display;
    env.HOME = options.profile;  // MiniBrowser keeps its data under the home folder
    env.XDG_CACHE_HOME = path.join(options.profile, 'cache');
    env.XDG_DATA_HOME = path.join(options.profile, 'data');
    // The driver takes a port, not port 0; one taken by another test in the meantime shows as
    // a driver that ends at once, and is tried again.
    for (let attempt = 0; ; attempt++) {
      const port = await freePort();
      this.driverProcess = startGroup('WebKitWebDriver', ['--port=' + port, '--host=127.0.0.1'], env,
        ['ignore', log, log]);
      const giveUp = Date.now() + 20000;
      let up = false;
      while (!up && Date.now() < giveUp && this.driverProcess.exitCode === null) {
        up = await accepts(port);
        if (!up) await delay(50);
      }
      if (up) {
        this.port = port;
        break;
      }
      await endGroup(this.driverProcess);
      if (attempt === 2) throw new Error('WebKitWebDriver did not start (see webkit.log)');
    }
    this.driver = await new Builder().usingServer(`http://127.0.0.1:${this.port}`)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
      }).build();
    this.seen = { errors: 0, requests: 0, address: null };
    if (options.viewport) await this.viewport(options.viewport.width, options.viewport.height);
  }

  // Errors and requests are read from the page, so read them before it goes away.
  async collect() {
    let now;
    try {
      now = await this.evaluate(pageErrorsAndRequests);
    } catch {
      return;
    }
    if (now.address !== this.seen.address) this.seen = { errors: 0, requests: 0, address: now.address };
    for (const error of now.errors.slice(this.seen.errors)) this.found.push(`page error: ${error}`);
    for (const url of now.requests.slice(this.seen.requests)) this.watchRequest(url);
    this.seen.errors = now.errors.length;
    this.seen.requests = now.requests.length;
  }

  async open(url) {
    await this.collect();
    await this.driver.get(url);
  }

  async evaluate(fn, ...args) {
    return this.driver.executeScript(`return (${fn})(...${JSON.stringify(args)})`);
  }

  keyOf(name) {
    const Key = this.Key;
    const named = {
      Escape: Key.ESCAPE, Enter: Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE, Space: ' ',
      ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT, Home: Key.HOME,
      End: Key.END, Delete: Key.DELETE, PageDown: Key.PAGE_DOWN, Shift: Key.SHIFT, Alt: Key.ALT, Control: Key.CONTROL,
      F1: Key.F1, F2: Key.F2, F5: Key.F5, F12: Key.F12,
    };
    return named[name] || name;
  }

  async press(key) {
    const parts = key.length > 1 ? key.split('+').map((part) => this.keyOf(part)) : [key];
    const last = parts.pop();
    let actions = this.driver.actions();
    for (const modifier of parts) actions = actions.keyDown(modifier);
    actions = actions.keyDown(last).keyUp(last);
    for (const modifier of parts.reverse()) actions = actions.keyUp(modifier);
    try {
      await actions.perform();
    } catch (error) {
      // WebKit's driver reports some failures with no text: say which key, and what it said.
      throw new Error(`WebKit's driver failed the key "${key}": ${error.name}: ${error.message || '(no message)'}` +
        (error.remoteStacktrace ? ` (${error.remoteStacktrace})` : ''));
    }
  }

  async type(text) {
    for (const character of text) await this.press(character);
  }

  // WebKit's WebDriver has no touch: a tap arrives as a mouse click.
  async tap(selector) {
    const { By } = await import('selenium-webdriver');
    await this.collect();
    await this.driver.findElement(By.css(selector)).click();
  }

  // WebKit's WebDriver has no touch: the mouse, pressed at the first point.
  async pointer(steps) {
    const { Origin } = await import('selenium-webdriver');
    const to = ([x, y]) => ({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT });
    let actions = this.driver.actions().move(to(steps[0])).press();
    for (const step of steps.slice(1)) actions = actions.move(to(step));
    await actions.release().perform();
  }

  // The window is the viewport plus the browser's own bar, whose size is learnt on the way.
  // The page sees a new size a moment after the window has it: each size is waited for. WebKit
  // keeps a window at least as wide as it allows (447 CSS px here); a narrower one is refused,
  // and then the size it keeps, once steady, is the answer.
  async viewport(width, height) {
    this.frame ||= { width: 0, height: 0 };
    const giveUp = Date.now() + 10000;
    let last = null;
    for (;;) {
      await this.driver.manage().window().setRect({ width: width + this.frame.width, height: height + this.frame.height });
      const rect = await this.driver.manage().window().getRect();
      const [innerWidth, innerHeight] = await this.evaluate(() => [innerWidth, innerHeight]);
      const steady = last && last.innerWidth === innerWidth && last.innerHeight === innerHeight &&
        last.rect.width === rect.width && last.rect.height === rect.height;
      last = { rect, innerWidth, innerHeight };
      if (innerWidth === width && innerHeight === height) return;
      if (steady) {
        const frame = { width: rect.width - innerWidth, height: rect.height - innerHeight };
        const refused = innerHeight === height && innerWidth > width;
        if (refused) return;
        this.frame = frame;
      }
      if (Date.now() > giveUp) {
        throw new Error(`the viewport did not become ${width}x${height}: last ${JSON.stringify(last)}`);
      }
      await delay(15);
    }
  }

  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
  }

  async problems() {
    await this.collect();
    return this.found;
  }

  async shutdown() {
    try {
      if (this.driver) {
        await this.collect();
        await this.driver.quit();
      }
    } finally {
      await endGroup(this.driverProcess);
      await endGroup(this.xvfb);
    }
  }
}

const classes = { chromium: ChromiumBrowser, firefox: FirefoxBrowser, webkit: WebKitBrowser };

// options: {profile, origin, env, viewport: {width, height}, touch, mobile, deviceScaleFactor,
// javaScript, webAssembly, serviceWorkers} (the last in Chromium and Firefox only). A browser
// that fails to start has ended every process it began.
export async function openEngine(name, options) {
  const browser = new classes[name](name, options);
  try {
    await browser.start(options);
  } catch (error) {
    await browser.close().catch(() => {});
    throw error;
  }
  return browser;
}

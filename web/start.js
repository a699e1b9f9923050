// Runs before anything else of the page is fetched, inside index.html; the page's own script
// carries it too, for a page whose inline scripts the browser refused.
// - At its folder's address without the closing slash every relative address would miss the
//   folder: the page goes to the address with it. Only a page's own file name (index.html)
//   ends an address that names no folder; a folder's name may hold a dot
//   (/school/kerbwise-web-1.0.0).
// - The trainer's module is fetched at once, beside the scripts; a page opened from disk may
//   not fetch it, and loads it as a script instead.
// - Whatever keeps the trainer from starting (a file this page names that is missing, one that
//   is not what the page needs, such as another page in its place, or a damaged one) may mean
//   an index.html kept from another build, whose files the server no longer has: the page is
//   fetched again past every cache and reloaded, once for each build; should that not help,
//   the page says what is wrong and what to do, in place of everything else.
'use strict';

(function (kerbwise) {
  if (kerbwise.startFailed) return;
  var served = location.protocol === 'http:' || location.protocol === 'https:';
  var last = location.pathname.slice(location.pathname.lastIndexOf('/') + 1);
  if (served && last !== '' && !/\.html?$/i.test(last)) {
    location.replace(location.pathname + '/' + location.search + location.hash);
    return;
  }
  // Run from the page's own script, not from inside index.html: the browser refused the scripts
  // inside it, which happens only to a page changed on its way (a server that squeezes its
  // spaces, say).
  var refused = Boolean(document.currentScript && document.currentScript.src);
  document.documentElement.classList.add('scripts');
  var build = document.querySelector('meta[name="kerbwise-build"]').content;
  var folder = location.href.split('#')[0].split('?')[0].replace(/[^/]*$/, '');
  var module = document.createElement(served ? 'link' : 'script');
  if (served) {
    module.rel = 'preload';
    module.as = 'fetch';
    module.crossOrigin = 'anonymous';
    module.href = 'kerbwise.wasm';
  } else {
    module.src = 'kerbwise-wasm.js';
    kerbwise.moduleScript = module;
  }
  document.head.appendChild(module);

  var sentences = {
    missing: function (file) {
      return 'KERBWISE could not be loaded: the file ' + file + ' is missing or could not be read. ' +
        'Check the connection and reload the page. Should that not help, tell whoever looks after ' +
        'this page that every file of its folder must be on the server.';
    },
    damaged: function (file) {
      return 'KERBWISE could not be loaded: what the server sent as ' + file + ' is not that file ' +
        '(another page in its place, or a damaged copy). Tell whoever looks after this page that ' +
        'every file of its folder must be on the server, unchanged.';
    },
    refused: function () {
      return 'KERBWISE could not start: the server changed this page on its way, and so the ' +
        'browser refused its scripts. Tell whoever looks after this page to serve the files of ' +
        'its folder as they are, without rewriting or minifying them.';
    },
  };

  // Both the module's early fetch and the page's own load of it report a missing module. Once
  // the first report has begun the reload, the second must not say the page failed: the
  // sentence would show for a moment, then vanish with the reload.
  var reloading = false;
  var said = false;
  // `why` is a key of `sentences`; `file` the address of the file at fault.
  kerbwise.startFailed = function (why, file) {
    if (reloading || said) return;
    kerbwise.stopped = true;
    var key = 'kerbwise reloaded ' + location.pathname;
    var tried = build;
    try {
      tried = sessionStorage.getItem(key);
      if (served && tried !== build) sessionStorage.setItem(key, build);
    } catch (error) {
      tried = build;
    }
    if (served && tried !== build) {
      reloading = true;
      var reload = function () { location.reload(); };
      fetch(location.href.split('#')[0], { cache: 'reload' }).then(reload, reload);
      return;
    }
    said = true;
    var text = sentences[why](String(file || '').split(/[?#]/)[0].split('/').pop());
    // Shown at the top of the page, with the rest of it out of the way: the trainer's picture
    // and its black room would hide it, and without the page's style they would push it below.
    var say = function () {
      var notice = document.getElementById('notice');
      notice.textContent = text;
      notice.hidden = false;
      document.body.insertBefore(notice, document.body.firstChild);
      ['starting', 'app'].forEach(function (id) {
        var element = document.getElementById(id);
        if (element) element.hidden = true;
      });
      var picture = document.getElementById('first-picture');
      if (picture) picture.remove();
      // Keys kept for the trainer will not reach it: they are let go with the sentence.
      if (kerbwise.earlyKeys) kerbwise.earlyKeys.take();
      // The browser refused the page's style with its scripts; set through the style objects,
      // the sentence still looks as the page's own.
      if (why === 'refused') {
        document.body.style.cssText = 'margin: 0; background: #000';
        notice.style.cssText = 'margin: 0; padding: 1em; text-align: center; color: #fff; ' +
          'background: #a00; font: 16px/1.4 system-ui, sans-serif';
      }
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', say); else say();
  };

  window.addEventListener('error', function (event) {
    var element = event.target;
    if (element instanceof HTMLScriptElement ||
        (element instanceof HTMLLinkElement && /^(stylesheet|preload)$/.test(element.rel))) {
      kerbwise.startFailed('missing', element.src || element.href);
    } else if (!kerbwise.started && event.filename && event.filename.indexOf(folder) === 0 &&
        /\.js$/.test(event.filename.split(/[?#]/)[0])) {
      // An error thrown by one of the page's scripts before the trainer runs: the file is not
      // the one the page needs.
      kerbwise.startFailed('damaged', event.filename);
    }
  }, true);
  if (refused) kerbwise.startFailed('refused');
}(self.kerbwise = self.kerbwise || {}));

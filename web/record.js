// The learner's record, kept in this browser alone: each finished test (when, how many tries,
// which signs were missed), under a key of this copy of the page's own folder, so that two
// copies on one server keep two records. Nothing of it leaves the device. At the result the
// page lists the signs missed in that test, with a link to the study sheet holding just those,
// and a Progress view shows tries per test and the signs missed most often.
'use strict';

(function (kerbwise) {
  const KIND = 'kerbwise-record';
  const VERSION = 1;
  const MOST_TESTS = 500;  // older tests make room for newer ones

  // This copy's folder: /a/ and /a/index.html are one copy, /b/ another.
  const folder = () => location.pathname.replace(/[^/]*$/, '');
  const storageKey = () => 'kerbwise record ' + folder();

  const emptyRecord = () => ({ kind: KIND, version: VERSION, tests: [], names: {} });

  // A record as stored, or null where it is not one of ours: every test a time, a count of
  // tries and a map of letters to how often they were missed.
  function checked(value) {
    if (!value || value.kind !== KIND || value.version !== VERSION || !Array.isArray(value.tests)) return null;
    const letter = /^[A-Z]$/;
    for (const test of value.tests) {
      if (!test || !Number.isFinite(test.when) || !Number.isInteger(test.tries) || test.tries < 1 ||
          !test.missed || typeof test.missed !== 'object' ||
          Object.entries(test.missed).some(([key, count]) => !letter.test(key) || !Number.isInteger(count) || count < 1)) {
        return null;
      }
    }
    const names = value.names && typeof value.names === 'object' ? value.names : {};
    return { kind: KIND, version: VERSION, tests: value.tests, names };
  }

  function createStore(storage) {
    let notice = '';

    // What the store holds; a store that cannot be read is set aside under a key of its own
    // and a new record begun, with a notice.
    function read() {
      let text = null;
      try {
        text = storage.getItem(storageKey());
      } catch {
        notice = 'This browser keeps no record here: its storage is turned off.';
        return emptyRecord();
      }
      if (text === null) return emptyRecord();
      let value = null;
      try {
        value = checked(JSON.parse(text));
      } catch {
        value = null;
      }
      if (value) return value;
      try {
        storage.setItem(storageKey() + ' set aside ' + new Date().toISOString(), text);
      } catch {
        // No room even for that: the unreadable record is dropped.
      }
      try {
        storage.removeItem(storageKey());
      } catch {
        // Nothing more to do: the next write replaces it.
      }
      notice = 'Your record on this device could not be read. It was set aside and a new one begun.';
      return emptyRecord();
    }

    // Writes `record`; a full store drops the oldest tests until it fits.
    function write(record) {
      for (;;) {
        try {
          storage.setItem(storageKey(), JSON.stringify(record));
          return true;
        } catch {
          if (record.tests.length <= 1) {
            notice = 'This browser has no room left to keep your record.';
            return false;
          }
          record.tests.splice(0, Math.ceil(record.tests.length / 2));
          notice = 'The browser\'s storage is full: the oldest tests of your record were let go.';
        }
      }
    }

    return {
      read,
      add(test, names) {
        const record = read();
        record.tests.push(test);
        if (record.tests.length > MOST_TESTS) record.tests.splice(0, record.tests.length - MOST_TESTS);
        Object.assign(record.names, names);
        write(record);
        return record;
      },
      forget() {
        try {
          storage.removeItem(storageKey());
        } catch {
          // A store that cannot be reached holds nothing to forget.
        }
      },
      // The last thing the learner must be told about the store, once.
      notice() {
        const text = notice;
        notice = '';
        return text;
      },
    };
  }

  // The signs missed most often over all tests, most first: [letter, count].
  function mostMissed(record, count = 5) {
    const totals = {};
    for (const test of record.tests) {
      for (const [letter, times] of Object.entries(test.missed)) totals[letter] = (totals[letter] || 0) + times;
    }
    return Object.entries(totals).sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).slice(0, count);
  }

  const SVG = 'http://www.w3.org/2000/svg';
  function svg(name, attributes, text) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // Tries per test, the last twenty, as bars; the fewest a test takes is 21.
  function chart(tests) {
    const shown = tests.slice(-20);
    const most = Math.max(30, ...shown.map((test) => test.tries));
    const width = 300;
    const height = 120;
    const bar = width / Math.max(shown.length, 1);
    const top = 16;  // room for the tallest bar's number
    const picture = svg('svg', { viewBox: `0 ${-top} ${width} ${height + top + 4}`, role: 'img', class: 'chart',
      'aria-label': 'Tries per test: ' + shown.map((test) => test.tries).join(', ') });
    shown.forEach((test, i) => {
      const tall = Math.max(2, (test.tries / most) * height);
      picture.append(svg('rect', { x: i * bar + bar * 0.15, y: height - tall, width: bar * 0.7, height: tall,
        fill: test.tries <= 21 ? '#3d3' : '#fc3' }));
      picture.append(svg('text', { x: i * bar + bar / 2, y: height - tall - 3, 'text-anchor': 'middle',
        'font-size': 11, fill: '#ddd' }, String(test.tries)));
    });
    picture.append(svg('line', { x1: 0, y1: height + 1, x2: width, y2: height + 1, stroke: '#777' }));
    return picture;
  }

  // `result`: the card beside the screen at the result; `view` the Progress dialog, with
  // `list`, `forget` and `close` in it; `pictures(letter, canvas)` draws a sign.
  function createRecord(elements) {
    const { result, view, body, forget, close, backdrop, pictures, shown } = elements;
    const store = createStore(window.localStorage);
    let testMissed = null;  // letter -> count, while a test runs
    let tries = 0;
    let names = {};
    let scene = 'none';
    let opener = null;

    function paragraph(text, className) {
      const element = document.createElement('p');
      element.textContent = text;
      if (className) element.className = className;
      return element;
    }

    // `missed`: [letter, count] in the order to list them.
    function missedList(missed, counts) {
      const list = document.createElement('ul');
      list.className = 'missed';
      for (const [letter, count] of missed) {
        const item = document.createElement('li');
        item.dataset.key = letter;
        const canvas = document.createElement('canvas');
        canvas.width = 4;
        canvas.height = 3;
        canvas.setAttribute('aria-hidden', 'true');
        pictures(letter, canvas);
        const text = document.createElement('span');
        text.textContent = letter + ') ' + (names[letter] || '') + (counts && count > 1 ? ', ' + count + ' times' : '');
        item.append(canvas, text);
        list.append(item);
      }
      return list;
    }

    function progressLink() {
      const link = document.createElement('a');
      link.href = '#progress';
      link.textContent = 'Progress';
      link.addEventListener('click', (event) => {
        event.preventDefault();
        show(true);
      });
      return link;
    }

    function showResult(record) {
      const parts = [paragraph(Object.keys(testMissed).length > 0 ? 'Missed in this test' : 'No sign missed in this test', 'heading')];
      const missed = testMissed;
      if (Object.keys(missed).length > 0) {
        parts.push(missedList(Object.entries(missed).sort((a, b) => a[0].localeCompare(b[0])), true));
      }
      const links = document.createElement('p');
      links.className = 'links';
      if (Object.keys(missed).length > 0) {
        const study = document.createElement('a');
        study.href = 'sheet.html?signs=' + Object.keys(missed).sort().join('');
        study.target = '_blank';
        study.id = 'study-these';
        study.textContent = 'Study these';
        links.append(study);
      }
      links.append(progressLink());
      parts.push(links);
      const notice = store.notice();
      if (notice) parts.push(paragraph(notice, 'store-notice'));
      result.replaceChildren(...parts);
      result.dataset.tests = String(record.tests.length);
      result.hidden = false;
      if (shown) shown();
    }

    function hideResult() {
      if (result.hidden) return;
      result.hidden = true;
      result.replaceChildren();
    }

    function fillView() {
      const record = store.read();
      const parts = [];
      const notice = store.notice();
      if (notice) parts.push(paragraph(notice, 'store-notice'));
      if (record.tests.length === 0) {
        parts.push(paragraph('No test finished yet on this device. Each finished test is kept here, in this browser alone.'));
      } else {
        const last = record.tests[record.tests.length - 1];
        parts.push(paragraph(`${record.tests.length} ${record.tests.length === 1 ? 'test' : 'tests'} finished; ` +
          `the last on ${new Date(last.when).toLocaleDateString()} in ${last.tries} tries (21 is every sign right at once).`));
        parts.push(chart(record.tests));
        const most = mostMissed(record);
        if (most.length > 0) {
          parts.push(paragraph('Missed most often', 'heading'));
          const saved = names;
          names = { ...record.names, ...names };
          parts.push(missedList(most, true));
          names = saved;
        }
      }
      body.replaceChildren(...parts);
      forget.hidden = record.tests.length === 0;
      view.dataset.tests = String(record.tests.length);
    }

    function show(open) {
      if (open === !view.hidden) return;
      if (open) {
        opener = document.activeElement;
        fillView();
      }
      view.hidden = !open;
      backdrop.hidden = !open;
      if (open) close.focus({ preventScroll: true });
      else if (opener && opener.isConnected) opener.focus({ preventScroll: true });
    }

    forget.addEventListener('click', () => {
      store.forget();
      fillView();
      close.focus({ preventScroll: true });
    });
    close.addEventListener('click', () => show(false));
    backdrop.addEventListener('pointerdown', (event) => {
      if (view.hidden) return;
      event.preventDefault();
      show(false);
    });

    return {
      hint(hint) {
        const newScene = hint.scene || 'none';
        if (hint.kind === 'answers') {
          for (const choice of hint.choices) if (choice.effect === 'none') names[choice.label] = String(choice.text || '').trim();
        }
        if (newScene === scene) return;
        scene = newScene;
        if (scene === 'name') {
          testMissed = {};
          tries = 0;
        }
        if (scene === 'result' && testMissed) {
          const record = store.add({ when: Date.now(), tries, missed: testMissed }, names);
          showResult(record);
          testMissed = null;
        } else if (scene !== 'result') {
          hideResult();
        }
      },
      // A verdict of the running test: `letter` the sign asked, where known.
      verdict(right, letter) {
        if (!testMissed) return;
        tries += 1;
        if (!right && letter) testMissed[letter] = (testMissed[letter] || 0) + 1;
      },
      show,
      open: () => !view.hidden,
      link: progressLink,
    };
  }

  kerbwise.createRecord = createRecord;
  kerbwise.recordChecked = checked;
}(self.kerbwise = self.kerbwise || {}));

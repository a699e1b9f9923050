// What the page teaches around the screen at a test's verdict: a word and a mark that say right
// or missed for the verdict's whole time, and the answered key marked. After a miss the sign
// that was asked shows again, drawn by the trainer's own core (the study sheet's module,
// kerbwise-sheet.js, loaded once a test begins; it carries its WebAssembly as a data: address,
// which the page's policy lets it fetch), beside the right key marked with its letter and name.
// A screen reader hears what was answered and what it was. While a sign is the question nothing
// here shows: the card comes only with the verdict.
'use strict';

(function (kerbwise) {
  // The sign's name as the list prints it, without the blanks around it.
  const trimmed = (text) => String(text || '').trim();

  // The name a missed verdict's screen gives the asked sign: " IT WAS <NO U-TURN >".
  function askedName(rows) {
    for (const row of rows) {
      const found = /IT WAS <(.*)>/.exec(row);
      if (found) return trimmed(found[1]);
    }
    return null;
  }

  // The answer key that a key text takes at the answers, in either case.
  function choiceFor(choices, keyText) {
    if (!keyText) return null;
    const upper = keyText.toUpperCase();
    return choices.find((choice) => choice.effect === 'none' && choice.key.toUpperCase() === upper) || null;
  }

  const spoken = (choice) => choice.label + ', ' + trimmed(choice.text);

  // The words of a verdict, for the card and for a screen reader.
  function verdictWords(scene, answered, asked, keyText) {
    if (scene === 'right') return answered ? 'Right: ' + spoken(answered) : 'Right';
    const yours = answered ? spoken(answered) : (keyText ? keyText : 'nothing');
    return asked ? 'Missed: you answered ' + yours + '; it was ' + spoken(asked) : 'Missed: you answered ' + yours;
  }

  // The room the card may take at a verdict: the on-screen keys' room, empty then, or the
  // widest gap beside or under the screen's frame; failing those, the lower part of the screen,
  // which holds no text at a verdict (its words are on its first rows).
  const SMALLEST = 120;
  function cardRoom(room, frame, keys, taken) {
    const clear = (box) => taken.every((other) => !other || other.x >= box.x + box.width || other.x + other.width <= box.x ||
      other.y >= box.y + box.height || other.y + other.height <= box.y);
    const gap = 6;
    const candidates = [];
    if (keys && keys.height > 0) candidates.push(keys);
    const below = { x: room.x, y: frame.y + frame.height + gap, width: room.width };
    below.height = Math.min(room.y + room.height, ...taken.filter((box) => box && box.y >= below.y).map((box) => box.y)) - below.y - gap;
    const right = { x: frame.x + frame.width + gap, y: room.y, height: room.height };
    right.width = Math.min(room.x + room.width, ...taken.filter((box) => box && box.x >= right.x).map((box) => box.x)) - right.x - gap;
    const left = { x: room.x + gap, y: room.y, width: frame.x - gap - room.x - gap, height: room.height };
    for (const box of [below, right, left]) if (clear(box)) candidates.push(box);
    const fitting = candidates.filter((box) => box.width >= SMALLEST && box.height >= SMALLEST);
    // The one where a 4:3 picture comes out largest.
    const size = (box) => Math.min(box.width, box.height * 4 / 3);
    fitting.sort((a, b) => size(b) - size(a));
    if (fitting.length > 0) return { box: fitting[0], over: false };
    const top = frame.y + frame.height * 0.22;
    return { box: { x: frame.x + gap, y: top, width: frame.width - 2 * gap, height: frame.y + frame.height - top - gap }, over: true };
  }

  // `element` where `box` says, in CSS pixels of the page.
  function placeBox(element, box) {
    element.style.left = box.x + 'px';
    element.style.top = box.y + 'px';
    element.style.width = box.width + 'px';
    element.style.height = box.height + 'px';
  }

  function createLesson(elements) {
    const { card, live, verdict } = elements;
    let choices = [];     // the answer keys of the last answers wait, in sign order
    let keyText = null;   // the first key the trainer took at that wait: the answer
    let atAnswers = false;
    let scene = 'none';
    let rows = [];
    let pending = false;
    let signs = null;     // the sheet's module, once loaded: a promise of { draw(sign) }

    // The core's pictures of the signs, as the study sheet shows them: each one's card, the
    // part of the screen its sign takes, from the sheet's own page.
    function loadSigns() {
      if (signs) return signs;
      signs = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'kerbwise-sheet.js';
        script.onload = () => self.createKerbwiseSheet({ print: () => {}, printErr: () => {} }).then(resolve, reject);
        script.onerror = () => reject(new Error('kerbwise-sheet.js is missing'));
        document.head.appendChild(script);
      }).then((module) => {
        // Read from the page's text: parsed as a document, its style attributes would be
        // refused by this page's policy.
        const page = module.UTF8ToString(module._kerbwise_sheet_page());
        const cards = [...page.matchAll(/class="card" style="([^"]*)"/g)].map((found) => {
          const value = (name) => Number((new RegExp(name + ':(\\d+)').exec(found[1]) || [])[1]);
          return { pageWidth: value('--page-width'), pageHeight: value('--page-height'), left: value('--card-left'),
            top: value('--card-top'), width: value('--card-width'), height: value('--card-height') };
        });
        const width = module._kerbwise_sheet_picture_width();
        const height = module._kerbwise_sheet_picture_height();
        return {
          // Sign `sign`'s card onto `canvas`, in the export's own pixels.
          draw(sign, canvas) {
            const box = cards[sign - 1];
            const scaleX = width / box.pageWidth;
            const scaleY = height / box.pageHeight;
            const at = module._kerbwise_sheet_picture(sign);
            const rgba = new Uint8ClampedArray(module.HEAPU8.buffer, at, width * height * 4);
            const x = box.left * scaleX;
            const y = box.top * scaleY;
            canvas.width = box.width * scaleX;
            canvas.height = box.height * scaleY;
            canvas.getContext('2d').putImageData(new ImageData(rgba.slice(), width, height), -x, -y);
            canvas.dataset.sign = String(sign);
            canvas.dataset.crop = [x, y, canvas.width, canvas.height].join(' ');
          },
        };
      });
      signs.catch(() => {});
      return signs;
    }

    function tile(choice, mark, words) {
      const element = document.createElement('div');
      element.className = 'marked ' + mark;
      const sign = document.createElement('span');
      sign.className = 'mark';
      sign.textContent = mark === 'right' ? '✓' : '✗';
      sign.setAttribute('aria-hidden', 'true');
      const letter = document.createElement('b');
      letter.textContent = choice ? choice.label : '';
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = choice ? trimmed(choice.text) : '';
      const what = document.createElement('small');
      what.textContent = words;
      element.append(sign, letter, name, what);
      element.dataset.key = choice ? choice.label : '';
      return element;
    }

    function hide() {
      if (!card.hidden) card.hidden = true;
      card.replaceChildren();
      delete card.dataset.verdict;
      document.body.classList.remove('verdict-shown');
    }

    function showVerdict() {
      const answered = choiceFor(choices, keyText);
      const name = scene === 'missed' ? askedName(rows) : null;
      const asked = scene === 'right' ? answered : choices.find((choice) => choice.effect === 'none' && trimmed(choice.text) === name) || null;
      const words = verdictWords(scene, answered, asked, keyText);
      if (verdict) verdict(scene === 'right', asked ? asked.label : null);
      const badge = document.createElement('p');
      badge.className = 'badge';
      badge.textContent = scene === 'right' ? '✓ Right' : '✗ Missed';
      const parts = [badge];
      if (scene === 'missed' && asked) {
        const picture = document.createElement('canvas');
        picture.className = 'sign';
        picture.width = 4;
        picture.height = 3;
        picture.setAttribute('role', 'img');
        picture.setAttribute('aria-label', 'The sign ' + spoken(asked));
        const sign = choices.indexOf(asked) + 1;
        loadSigns().then((module) => {
          if (picture.isConnected) module.draw(sign, picture);
        }, () => picture.remove());
        parts.push(picture);
      }
      const marks = document.createElement('div');
      marks.className = 'marks';
      if (scene === 'missed') {
        marks.append(tile(answered, 'wrong', answered ? 'You answered' : 'You answered ' + (keyText || 'nothing')));
        if (asked) marks.append(tile(asked, 'right', 'It was'));
      } else {
        marks.append(tile(answered, 'right', 'Your answer'));
      }
      parts.push(marks);
      card.replaceChildren(...parts);
      card.dataset.verdict = scene;
      card.dataset.words = words;
      card.hidden = false;
      document.body.classList.add('verdict-shown');
      // Beside what the screen's own text says, which the reader has just put there.
      const said = document.createElement('p');
      said.textContent = words;
      live.appendChild(said);
    }

    // Rows and the verdict's scene arrive apart, in one run of the trainer.
    function update() {
      pending = false;
      if ((scene === 'right' || scene === 'missed') && choices.length > 0) {
        if (card.dataset.verdict !== scene) showVerdict();
      } else {
        hide();
      }
    }

    function changed() {
      if (pending) return;
      pending = true;
      queueMicrotask(update);
    }

    return {
      hint(hint) {
        const newScene = hint.scene || 'none';
        if (hint.kind === 'answers') {
          if (!atAnswers) keyText = null;
          atAnswers = true;
          choices = hint.choices;
        } else {
          atAnswers = false;
        }
        // The pictures are wanted from the test's first verdict on.
        if (newScene === 'name' || newScene === 'sign') loadSigns();
        if (newScene !== scene) {
          scene = newScene;
          changed();
        }
      },
      text(newRows) {
        rows = Array.from(newRows || [], String);
      },
      // A key the trainer took: at the answers the first one is the answer.
      taken(key) {
        if (atAnswers && keyText === null) keyText = key;
      },
      // The core's picture of the sign of `letter` onto `canvas`, once the module is there.
      drawSign(letter, canvas) {
        loadSigns().then((module) => {
          if (canvas.isConnected) module.draw(letter.charCodeAt(0) - 64, canvas);
        }, () => canvas.remove());
      },
      place(room, frame, keys, taken) {
        const { box, over } = cardRoom(room, frame, keys, taken);
        placeBox(card, box);
        card.classList.toggle('over', over);
        const across = box.width > box.height * 1.5;
        card.classList.toggle('across', across);
        card.classList.toggle('narrow', across && box.width < 400);
        card.style.setProperty('--room-width', box.width + 'px');
        card.style.setProperty('--room-height', box.height + 'px');
      },
    };
  }

  kerbwise.createLesson = createLesson;
  kerbwise.lessonCardRoom = cardRoom;
  kerbwise.placeBox = placeBox;
}(self.kerbwise = self.kerbwise || {}));

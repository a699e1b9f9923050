// The screen as text, for a screen reader or a magnifier's reading mode: a visually hidden copy
// of the screen's text rows, the screen's own label saying which screen it is, and a live region
// that says what a learner must hear as the screens change (the on-screen keys are named in
// controls.js). The trainer gives the rows
// (`text(rows)`) and, with each wait, the scene on screen (`hint(hint)`); a sign asked in a test
// is the question itself, so while one is shown nothing here names it.
'use strict';

(function (kerbwise) {
  // What each scene is, in the words the page uses for it.
  const SCENES = {
    banner: 'the title',
    menu: 'the menu',
    name: 'your name',
    sign: 'a road sign to name',
    answers: 'the list of sign names',
    right: 'a right answer',
    missed: 'a missed answer',
    result: 'the result',
    slide: 'a review slide',
    ended: 'the end',
  };

  // Rows without the blanks around them, empty rows left out.
  function linesOf(rows) {
    return rows.map((row) => row.trim()).filter((row) => row !== '');
  }

  // Once said, a message leaves the live region after a while, so that reading the page through
  // does not come upon the screen's text twice.
  const SAID_MS = 10000;

  function createReader(elements) {
    const { canvas, rowsElement, live } = elements;
    let rows = [];
    let scene = 'none';
    let progressText = '';
    let said = { scene: null, text: null, lines: 0 };
    let pending = false;
    let clearing = 0;

    // One paragraph a line. Paragraphs that stay keep their nodes, and a line that is the same
    // is not written again: every node written costs the browser a layout of it.
    function paragraphs(element, lines) {
      while (element.childElementCount > lines.length) element.lastElementChild.remove();
      lines.forEach((line, i) => {
        const paragraph = element.children[i] || element.appendChild(document.createElement('p'));
        if (paragraph.textContent !== line) paragraph.textContent = line;
      });
    }

    // The live region's paragraphs are made new each time, so that a message the same as the
    // last one is said again.
    function speak(lines) {
      live.replaceChildren(...lines.map((line) => {
        const paragraph = document.createElement('p');
        paragraph.textContent = line;
        return paragraph;
      }));
      clearTimeout(clearing);
      clearing = setTimeout(() => live.replaceChildren(), SAID_MS);
    }

    function label() {
      const what = SCENES[scene];
      let text = what ? 'The KERBWISE screen: ' + what : 'The KERBWISE screen';
      if (progressText) text += ', ' + progressText;
      return text;
    }

    // What to say now that the screen has changed, or null for nothing new. Typing at the name
    // prompt changes its row at every key: it is said again only when rows come or go (a
    // refused line's "Redo from start").
    function news(lines) {
      const text = lines.join('\n');
      const sceneChanged = scene !== said.scene;
      if (scene === 'sign') return sceneChanged ? ['A road sign. Which one is it?', progressText] : null;
      if (scene === 'slide') {
        if (!sceneChanged && text === said.text) return null;
        return [progressText, ...lines];
      }
      if (scene === 'name' && !sceneChanged) return lines.length !== said.lines ? lines : null;
      if (!sceneChanged && text === said.text) return null;
      return lines.length > 0 ? lines : null;
    }

    // Rows and the scene arrive apart, in one run of the trainer: both are read once it yields.
    function update() {
      pending = false;
      const lines = linesOf(rows);
      const text = lines.join('\n');
      const name = label();
      if (canvas.getAttribute('aria-label') !== name) canvas.setAttribute('aria-label', name);
      paragraphs(rowsElement, lines);
      const message = news(lines);
      said = { scene, text, lines: lines.length };
      if (message) speak(message.filter(Boolean));
    }

    function changed() {
      if (pending) return;
      pending = true;
      queueMicrotask(update);
    }

    return {
      text: (newRows) => {
        rows = Array.from(newRows || [], String);
        changed();
      },
      hint: (hint) => {
        scene = hint.scene || 'none';
        progressText = hint.progressText || '';
        changed();
      },
      // The page's own words, said at once: the trainer has ended, a tool was reached.
      say: (text) => speak([text]),
      rows: () => rows.slice(),
    };
  }

  kerbwise.createReader = createReader;
}(self.kerbwise = self.kerbwise || {}));

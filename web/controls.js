// The on-screen keys of the trainer's current wait (those that end or throw away work apart),
// presses on the answer list, the progress line, the verdict on the screen's frame, and the
// text field that brings up a phone's own keyboard.
'use strict';

(function (kerbwise) {
  const CONFIRM_MS = 3000;
  // A key that ends or throws away work, newly shown where another key may have been, takes no
  // press for a moment (taps meant for the key before land on it), nor one that follows such a
  // press closely: taps that keep coming are not aimed at it. Shown so, it looks held back.
  const GUARD_MS = 400;
  const GUARD_AGAIN_MS = 300;

  // What a key that ends or throws away work costs, in its name.
  const COSTS = { 'throws-work-away': 'back to the title', 'ends-program': 'ends KERBWISE' };

  // What a key is called: its label, at the answer wait the sign's name as the list prints it,
  // and what it costs. The one place a key's accessible name is made.
  function keyName(choice) {
    const parts = [choice.label];
    if (choice.text && choice.text !== choice.label) parts.push(choice.text);
    if (COSTS[choice.effect]) parts.push(COSTS[choice.effect]);
    return parts.join(', ');
  }

  // Two hints of one wait offer the same choices; a new wait throws away the keys of the last.
  function sameWait(a, b) {
    return a.kind === b.kind && a.choices.length === b.choices.length &&
      a.choices.every((choice, i) => choice.label === b.choices[i].label && choice.row === b.choices[i].row);
  }

  function createControls(elements, bridge) {
    const { app, panel, keys, bottom, canvas, typeField, screen, status, frame, mark, callout } = elements;
    let hint = { kind: 'none', choices: [] };
    let wait = 0;             // counts the waits; a key drawn for an older one sends nothing
    let spent = -1;           // the wait an on-screen key has already answered
    let armed = -Infinity;    // from when this wait's keys that end or throw away work take a press
    let armTimer = 0;
    let placed = null;
    let confirming = null;    // the button that asks to be pressed again, and its timer
    let stopping = false;     // Esc was pressed in a review: it stops at the end of this sign

    // A key that ends the program, or throws a test's work away, acts only when pressed again;
    // in a review Esc waits for the sign's end anyway, and says so at once.
    const asksTwice = (choice) => choice.effect === 'ends-program' ||
      (choice.effect === 'throws-work-away' && !hint.actsWhenThePauseEnds);

    function button(label, className) {
      const element = document.createElement('button');
      element.type = 'button';
      element.tabIndex = -1;
      element.textContent = label;
      if (className) element.className = className;
      element.wait = wait;
      return element;
    }

    function choiceButton(choice) {
      const element = button(choice.label, choice.effect === 'none' ? 'key' : 'key apart');
      element.dataset.key = choice.label;
      element.choice = choice;
      const name = keyName(choice);
      if (name !== choice.label) element.setAttribute('aria-label', name);
      if (stopping && choice.effect !== 'none') {
        element.textContent = 'Stopping';
        element.classList.add('stopping');
        element.setAttribute('aria-label', choice.label + ': the review stops after this sign');
      }
      return element;
    }

    function nameButton(choice) {
      const element = choiceButton(choice);
      element.textContent = '';
      element.classList.add('named');
      const letter = document.createElement('b');
      letter.textContent = choice.label;
      const name = document.createElement('span');
      // A blank between letter and name, so that the key's text reads as its name does.
      name.textContent = choice.text ? ' ' + choice.text : '';
      element.append(letter, name);
      return element;
    }

    function typeButton() {
      const element = button('Type', 'key type');
      element.dataset.action = 'type';
      element.setAttribute('aria-label', 'Type with the device keyboard');
      return element;
    }

    function clear(element) {
      while (element.firstChild) element.removeChild(element.firstChild);
    }

    // What the buttons show of a hint. In a review every second is a wait of its own with the
    // same keys: those waits keep the buttons that stand, rather than build them again.
    const drawnOf = (shown) => JSON.stringify([wait, stopping, shown.kind,
      shown.choices.map((choice) => [choice.key, choice.label, choice.text, choice.row, choice.effect])]);
    let drawn = null;

    function render() {
      drawn = drawnOf(hint);
      clear(keys);
      for (const element of [...bottom.querySelectorAll('.apart, .type')]) element.remove();
      cancelConfirm();
      const normal = hint.choices.filter((choice) => choice.effect === 'none');
      const apart = hint.choices.filter((choice) => choice.effect !== 'none');
      // Type stays at the name prompt whether the keys show or not: it is how a phone's own
      // keyboard comes up.
      if (hint.kind === 'line') bottom.insertBefore(typeButton(), bottom.firstChild);
      // Where the room holds no keys with names beside the screen, they cover the screen for
      // the answer wait; the verdict's wait shows it again.
      const cover = hint.kind === 'answers' && placed && !placed.named && placed.cover;
      app.classList.toggle('covered', Boolean(cover));
      if (hint.kind === 'answers' && placed && (placed.named || cover)) {
        // In the list's order, down each column as the list reads.
        const grid = document.createElement('div');
        grid.className = 'names';
        const columns = cover ? cover.columns : placed.columns;
        grid.style.gridTemplateColumns = `repeat(${columns}, minmax(0, 1fr))`;
        grid.style.gridTemplateRows = `repeat(${Math.ceil(normal.length / columns)}, var(--key))`;
        if (cover) {
          grid.classList.add('cover');
          grid.style.left = cover.x - placed.x + 'px';
          grid.style.top = cover.y - placed.y + 'px';
          grid.style.width = cover.width + 'px';
          grid.style.height = cover.height + 'px';
          grid.style.setProperty('--key', cover.key + 'px');
        }
        // The longest single word of a name ("CONSTRUCTION") on one line where the key allows;
        // never under 12 px.
        const width = cover ? cover.width : placed.width;
        const size = Math.max(12, Math.min(14, Math.floor(width / columns / 11)));
        grid.style.setProperty('--name-size', size + 'px');
        // A narrow key gives its name what room its letter can spare.
        grid.classList.toggle('narrow', (width - (columns - 1) * placed.gap) / columns < 130);
        for (const choice of normal) grid.appendChild(nameButton(choice));
        keys.appendChild(grid);
      } else if (hint.kind === 'answers' && placed) {
        const width = Math.min(2 * placed.key,
          Math.floor((placed.width - (placed.columns - 1) * placed.gap) / placed.columns));
        let at = 0;
        for (const size of kerbwise.balancedRows(normal.length, placed.columns)) {
          const row = document.createElement('div');
          row.className = 'letters';
          for (const choice of normal.slice(at, at + size)) {
            const element = choiceButton(choice);
            element.style.width = width + 'px';
            row.appendChild(element);
          }
          at += size;
          keys.appendChild(row);
        }
      } else {
        for (const choice of normal) keys.appendChild(choiceButton(choice)).classList.add('wide');
      }
      for (const choice of apart.reverse()) {
        const element = bottom.insertBefore(choiceButton(choice), bottom.firstChild);
        if (performance.now() < armed) element.classList.add('guarded');
      }
      const ends = bottom.querySelectorAll('.apart');
      if (ends.length > 0) ends[ends.length - 1].classList.add('last');
    }

    function showStatus() {
      const text = hint.progressText || '';
      if (status.textContent !== text) status.textContent = text;
    }

    // A verdict colours the frame round the screen for a moment: green right, red missed.
    function showVerdict() {
      const verdict = hint.scene === 'right' || hint.scene === 'missed' ? hint.scene : '';
      if (frame.dataset.verdict === verdict) return;
      frame.dataset.verdict = verdict;
    }

    // A press belongs to the wait it began in: once that wait is over, it sends nothing, even
    // when its finger lifts on a key of the next. Within one wait the keys do not change under
    // a finger: drawn again (the room changed, a review stops) only once every finger is up.
    const presses = new Map();  // pointer id -> {element, live}
    let stale = false;
    function dropPresses(pointerId) {
      for (const [id, press] of presses) {
        if (pointerId !== undefined && id !== pointerId) continue;
        press.element.classList.remove('down');
        presses.delete(id);
      }
      if (presses.size === 0 && stale) {
        stale = false;
        render();
      }
    }
    function show(newHint) {
      if (!sameWait(hint, newHint)) {
        wait += 1;
        holdBack(performance.now() + GUARD_MS);
        dropPresses();
        endRowPress();
      }
      if (!newHint.actsWhenThePauseEnds && (newHint.kind !== 'none' || newHint.scene === 'banner')) stopping = false;
      hint = newHint;
      if (hint.kind !== 'line' && document.activeElement === typeField) typeField.blur();
      if (hint.kind !== 'answers') endRowPress();
      showStatus();
      showVerdict();
      if (!stale && drawnOf(hint) === drawn) {
        cancelConfirm();
        return;
      }
      if (presses.size > 0) stale = true; else render();
    }

    function place(controls, visible) {
      placed = controls;
      panel.style.left = controls.x + 'px';
      panel.style.top = controls.y + 'px';
      panel.style.width = controls.width + 'px';
      panel.style.height = controls.height + 'px';
      panel.style.setProperty('--key', controls.key + 'px');
      panel.style.setProperty('--gap', controls.gap + 'px');
      keys.style.height = controls.lettersHeight + 'px';
      keys.style.marginBottom = (visible ? controls.apart : 0) + 'px';
      panel.classList.toggle('without-keys', !visible);
      if (presses.size > 0) stale = true; else render();
    }

    // Until `until`, the keys that end or throw away work take no press.
    function holdBack(until) {
      armed = until;
      clearTimeout(armTimer);
      armTimer = setTimeout(() => {
        for (const element of [...bottom.querySelectorAll('.guarded')]) element.classList.remove('guarded');
      }, Math.max(0, until - performance.now()));
    }

    function cancelConfirm() {
      if (!confirming) return;
      clearTimeout(confirming.timer);
      confirming.element.textContent = confirming.element.choice.label;
      confirming.element.classList.remove('confirm');
      confirming.element.setAttribute('aria-label', keyName(confirming.element.choice));
      confirming = null;
    }

    function focusField() {
      typeField.focus({ preventScroll: true });
    }

    function act(element) {
      if (element.dataset.action === 'type') {
        focusField();
        return;
      }
      const choice = element.choice;
      if (!choice) return;
      if (asksTwice(choice) && (!confirming || confirming.element !== element)) {
        cancelConfirm();
        element.textContent = choice.label + '?';
        element.classList.add('confirm');
        element.setAttribute('aria-label', choice.label + ': press again to confirm');
        confirming = { element, timer: setTimeout(cancelConfirm, CONFIRM_MS) };
        return;
      }
      cancelConfirm();
      if (hint.actsWhenThePauseEnds && choice.effect !== 'none') markStopping();
      answer(choice);
    }

    // An on-screen key or row ends this wait: another finger's key, lifted before the next wait
    // comes, would reach a wait it was never meant for.
    function answer(choice) {
      spent = wait;
      for (const press of presses.values()) press.live = false;
      bridge.press(choice);
    }

    // The key shows at once that the review stops at the end of this sign, until it does.
    function markStopping() {
      stopping = true;
      if (presses.size === 0) render(); else stale = true;
    }

    // A key of the keyboard, as the page hands it to the trainer.
    function keyed(key) {
      if (hint.actsWhenThePauseEnds && hint.choices.some((choice) => choice.key === key && choice.effect !== 'none')) {
        markStopping();
      }
    }

    // A key acts when its finger lifts on it; one that slides off, or that the browser takes
    // back, sends nothing. Each finger presses its own key, once. No default: the focus stays.
    panel.addEventListener('pointerdown', (event) => {
      const element = event.target.closest('button.key');
      if (!element || (event.pointerType === 'mouse' && event.button !== 0)) return;
      event.preventDefault();
      if (element.choice && element.choice.effect !== 'none' && event.timeStamp < armed) {
        holdBack(Math.max(armed, event.timeStamp + GUARD_AGAIN_MS));
        return;
      }
      presses.set(event.pointerId, { element, live: element.wait === wait && spent !== wait });
      element.classList.add('down');
    });
    function lifted(event) {
      const press = presses.get(event.pointerId);
      if (!press) return;
      presses.delete(event.pointerId);
      press.element.classList.remove('down');
      // The key under the lift: the one pressed, or the same key drawn again meanwhile.
      const under = document.elementFromPoint(event.clientX, event.clientY);
      const key = under && under.closest('button.key');
      const same = key && (key === press.element ||
        (key.dataset.key === press.element.dataset.key && key.wait === press.element.wait));
      if (event.type === 'pointerup' && same && press.live && spent !== wait) act(key);
      if (presses.size > 0 || !stale) return;
      stale = false;
      render();
    }
    window.addEventListener('pointerup', lifted, true);
    window.addEventListener('pointercancel', lifted, true);
    // A lift that never comes (the page left for another tab or window mid-press, the browser
    // taking the pointer away) ends the press all the same.
    window.addEventListener('lostpointercapture', (event) => {
      dropPresses(event.pointerId);
      if (rowPress && rowPress.pointerId === event.pointerId) endRowPress();
    }, true);
    function lost() {
      dropPresses();
      endRowPress();
    }
    window.addEventListener('blur', lost);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') lost();
    });
    panel.addEventListener('click', (event) => {
      const element = event.target.closest('button.key');
      if (!element) return;
      // From a screen reader or the keyboard: no pointer went down.
      if (event.detail === 0 && element.wait === wait && spent !== wait) act(element);
    });

    // A press on the answer list marks the row under it and shows that row's text large, away
    // from the finger; the answer is the row the finger lifts on, none if it lifts elsewhere.
    let rowPress = null;  // {pointerId, wait}
    function choiceAt(event) {
      const row = screen.rowAt(event.clientX, event.clientY);
      return row > 0 ? hint.choices.find((candidate) => candidate.row === row) : undefined;
    }
    function follow(event) {
      const choice = choiceAt(event);
      if (!choice) {
        mark.hidden = true;
        callout.hidden = true;
        return;
      }
      const r = canvas.getBoundingClientRect();
      const rowBox = screen.rowBox(choice.row);
      mark.style.left = r.left + 'px';
      mark.style.width = r.width + 'px';
      mark.style.top = rowBox.top + 'px';
      mark.style.height = rowBox.height + 'px';
      mark.hidden = false;
      callout.textContent = keyName(choice).replace(', ', '  ');
      callout.hidden = false;
      // Above the screen where there is room, so that it hides none of the list; else above
      // the finger, clear of its tip; under it, further off, on the list's first rows.
      const finger = event.pointerType === 'mouse' ? 16 : 56;
      const w = callout.offsetWidth;
      const h = callout.offsetHeight;
      const top = frame.getBoundingClientRect().top;
      const x = Math.max(4, Math.min(innerWidth - w - 4, event.clientX - w / 2));
      let y = top - 4 - h;
      if (y < 2) y = Math.max(2, event.clientY - finger - h);
      if (y + h > event.clientY - 12) y = event.clientY + finger;
      callout.style.left = x + 'px';
      callout.style.top = y + 'px';
    }
    function endRowPress() {
      rowPress = null;
      // Set only when shown: setting it again would have the browser restyle at every wait.
      if (!mark.hidden) mark.hidden = true;
      if (!callout.hidden) callout.hidden = true;
    }

    let fieldTap = false;
    canvas.addEventListener('pointerdown', (event) => {
      if (!bridge.running() || (event.pointerType === 'mouse' && event.button !== 0)) return;
      if (hint.kind === 'line') {
        event.preventDefault();
        fieldTap = true;
      } else if (hint.kind === 'answers' && !rowPress) {
        event.preventDefault();
        rowPress = { pointerId: event.pointerId, wait };
        canvas.setPointerCapture(event.pointerId);
        follow(event);
      }
    });
    canvas.addEventListener('pointermove', (event) => {
      if (rowPress && rowPress.pointerId === event.pointerId) follow(event);
    });
    canvas.addEventListener('pointerup', (event) => {
      // At the name prompt a tap brings up the device's keyboard and keeps it up, as no focus
      // moves on the way.
      if (fieldTap && hint.kind === 'line') focusField();
      fieldTap = false;
      if (!rowPress || rowPress.pointerId !== event.pointerId) return;
      const choice = rowPress.wait === wait && hint.kind === 'answers' ? choiceAt(event) : undefined;
      endRowPress();
      if (choice) answer(choice);
    });
    canvas.addEventListener('pointercancel', (event) => {
      if (rowPress && rowPress.pointerId === event.pointerId) endRowPress();
    });

    // A phone's own keyboard; the field stays empty and takes nothing but the name.
    typeField.addEventListener('beforeinput', (event) => {
      if (event.inputType === 'insertCompositionText') return;  // its result comes at the end
      event.preventDefault();
      if (hint.kind !== 'line') return;
      switch (event.inputType) {
        case 'insertText':
        case 'insertReplacementText':
        case 'insertFromPaste':
          bridge.text(event.data || (event.dataTransfer && event.dataTransfer.getData('text/plain')));
          break;
        case 'deleteContentBackward':
          bridge.key({ key: 'Backspace' });
          break;
        case 'insertLineBreak':
        case 'insertParagraph':
          bridge.key({ key: 'Enter' });
          break;
        default:
          break;
      }
    });
    // Text that arrived with no beforeinput to take it (Firefox inserts a command's text so) is
    // taken from the field itself; text still being composed comes at the composition's end.
    typeField.addEventListener('input', (event) => {
      if (event.isComposing || event.inputType === 'insertCompositionText' || !typeField.value) return;
      if (hint.kind === 'line') bridge.text(typeField.value);
      typeField.value = '';
    });
    typeField.addEventListener('compositionend', (event) => {
      if (hint.kind === 'line') bridge.text(event.data);
      typeField.value = '';
    });

    return { show, place, keyed, hint: () => hint };
  }

  kerbwise.createControls = createControls;
  kerbwise.keyName = keyName;
}(self.kerbwise = self.kerbwise || {}));

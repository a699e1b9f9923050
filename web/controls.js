// The on-screen keys: only those of the trainer's current wait, labelled as the screen names
// them, with the keys that end or throw away work kept apart; the answer list's rows taken by
// a tap; the text field that brings up a phone's own keyboard at the name prompt. A key acts
// when it is pressed, once for each finger or pointer, so that overlapping touches all count.
'use strict';

(function (kerbwise) {
  const CONFIRM_MS = 3000;

  function createControls(elements, bridge) {
    const { panel, keys, bottom, canvas, typeField, screen } = elements;
    let hint = { kind: 'none', choices: [] };
    let placed = null;
    let confirming = null;  // the button that asks to be pressed again, and its timer

    function button(label, className) {
      const element = document.createElement('button');
      element.type = 'button';
      element.tabIndex = -1;
      element.textContent = label;
      if (className) element.className = className;
      return element;
    }

    function choiceButton(choice) {
      const element = button(choice.label, choice.effect === 'none' ? 'key' : 'key apart');
      element.dataset.key = choice.label;
      element.choice = choice;
      return element;
    }

    function typeButton() {
      const element = button('Type', 'key wide');
      element.dataset.action = 'type';
      element.setAttribute('aria-label', 'Type with the device keyboard');
      return element;
    }

    function clear(element) {
      while (element.firstChild) element.removeChild(element.firstChild);
    }

    // The keys of the wait, arranged for the room that `placed` gives them.
    function render() {
      clear(keys);
      for (const element of [...bottom.querySelectorAll('.apart')]) element.remove();
      cancelConfirm();
      const normal = hint.choices.filter((choice) => choice.effect === 'none');
      const apart = hint.choices.filter((choice) => choice.effect !== 'none');
      if (hint.kind === 'line') keys.appendChild(typeButton());
      if (hint.kind === 'answers' && placed) {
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
      for (const choice of apart.reverse()) bottom.insertBefore(choiceButton(choice), bottom.firstChild);
      const ends = bottom.querySelectorAll('.apart');
      if (ends.length > 0) ends[ends.length - 1].classList.add('last');
    }

    function show(newHint) {
      hint = newHint;
      if (hint.kind !== 'line' && document.activeElement === typeField) typeField.blur();
      render();
    }

    // `controls`: the panel's box and grid from the layout; `visible`: whether keys show.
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
      render();
    }

    function cancelConfirm() {
      if (!confirming) return;
      clearTimeout(confirming.timer);
      confirming.element.textContent = confirming.element.choice.label;
      confirming.element.classList.remove('confirm');
      confirming.element.removeAttribute('aria-label');
      confirming = null;
    }

    function focusField() {
      typeField.focus({ preventScroll: true });
    }

    // A key of the wait: a choice is sent, one that ends the program only when pressed again.
    function press(element) {
      if (element.dataset.action === 'type') {
        focusField();
        return;
      }
      const choice = element.choice;
      if (!choice) return;
      if (choice.effect === 'ends-program' && (!confirming || confirming.element !== element)) {
        cancelConfirm();
        element.textContent = choice.label + '?';
        element.classList.add('confirm');
        element.setAttribute('aria-label', choice.label + ': press again to confirm');
        confirming = { element, timer: setTimeout(cancelConfirm, CONFIRM_MS) };
        return;
      }
      cancelConfirm();
      bridge.choose(choice.code, choice.extended);
    }

    // Pressed, not clicked: a click comes only once the finger lifts, and overlapping touches
    // lose their clicks. Keeping the default away also keeps the focus where it is.
    panel.addEventListener('pointerdown', (event) => {
      const element = event.target.closest('button.key');
      if (!element || (event.pointerType === 'mouse' && event.button !== 0)) return;
      event.preventDefault();
      // The Type button opens the keyboard when the finger lifts, which browsers count as
      // the user's own gesture.
      if (element.dataset.action !== 'type') press(element);
    });
    panel.addEventListener('click', (event) => {
      const element = event.target.closest('button.key');
      if (!element) return;
      // From a screen reader or the keyboard (no pointer went down), or the Type button.
      if (event.detail === 0 || element.dataset.action === 'type') press(element);
    });

    // On the screen: at the answer list a row answers with its letter; at the name prompt a
    // tap brings up the device's keyboard and keeps it up, as no focus moves on the way.
    let fieldTap = false;
    canvas.addEventListener('pointerdown', (event) => {
      if (!bridge.running()) return;
      if (hint.kind === 'line') {
        event.preventDefault();
        fieldTap = true;
      } else if (hint.kind === 'answers') {
        const row = screen.rowAt(event.clientX, event.clientY);
        const choice = hint.choices.find((candidate) => candidate.row === row && row > 0);
        if (choice) {
          event.preventDefault();
          bridge.choose(choice.code, choice.extended);
        }
      }
    });
    canvas.addEventListener('pointerup', () => {
      if (fieldTap && hint.kind === 'line') focusField();
      fieldTap = false;
    });

    // What a phone's own keyboard types into the text field; the field itself stays empty,
    // and takes nothing outside the name prompt.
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
          bridge.choose(8, false);
          break;
        case 'insertLineBreak':
        case 'insertParagraph':
          bridge.choose(13, false);
          break;
        default:
          break;
      }
    });
    typeField.addEventListener('compositionend', (event) => {
      if (hint.kind === 'line') bridge.text(event.data);
      typeField.value = '';
    });

    return { show, place, hint: () => hint };
  }

  kerbwise.createControls = createControls;
}(self.kerbwise = self.kerbwise || {}));

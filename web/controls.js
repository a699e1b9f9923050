// The on-screen keys of the trainer's current wait (those that end or throw away work apart),
// taps on the answer list, and the text field that brings up a phone's own keyboard.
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

    // Keys never change under a finger: a new wait's keys come once every finger has lifted,
    // so that a second finger still presses what it landed on.
    const down = new Set();
    let stale = false;
    function show(newHint) {
      hint = newHint;
      if (hint.kind !== 'line' && document.activeElement === typeField) typeField.blur();
      if (down.size > 0) stale = true; else render();
    }
    // The Type button focuses the field when its finger lifts, which browsers count as the
    // user's own gesture; never at a click, which may land on a key drawn after the finger.
    let typing = null;
    function lifted(event) {
      if (typing === event.pointerId && event.type === 'pointerup') focusField();
      if (typing === event.pointerId) typing = null;
      if (!down.delete(event.pointerId) || down.size > 0 || !stale) return;
      stale = false;
      render();
    }
    window.addEventListener('pointerup', lifted, true);
    window.addEventListener('pointercancel', lifted, true);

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

    // A key that ends the program acts only when pressed again.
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
      bridge.press(choice);
    }

    // On press, not click: overlapping touches lose their clicks. No default: the focus stays.
    panel.addEventListener('pointerdown', (event) => {
      const element = event.target.closest('button.key');
      if (!element || (event.pointerType === 'mouse' && event.button !== 0)) return;
      event.preventDefault();
      down.add(event.pointerId);
      if (element.dataset.action === 'type') typing = event.pointerId; else press(element);
    });
    panel.addEventListener('click', (event) => {
      const element = event.target.closest('button.key');
      if (!element) return;
      // From a screen reader: no pointer went down.
      if (event.detail === 0) press(element);
    });

    // A row of the answer list answers with its letter; at the name prompt a tap brings up
    // the device's keyboard and keeps it up, as no focus moves on the way.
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
          bridge.press(choice);
        }
      }
    });
    canvas.addEventListener('pointerup', () => {
      if (fieldTap && hint.kind === 'line') focusField();
      fieldTap = false;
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

    return { show, place, hint: () => hint };
  }

  kerbwise.createControls = createControls;
}(self.kerbwise = self.kerbwise || {}));

// Where the screen, the progress line and the keys go, in CSS pixels: the screen as large as
// the keys leave it, inside a frame with a margin of its own, centred in its room; the keys
// under it in an upright room and beside it in a sideways one.
'use strict';

(function (kerbwise) {
  const NAME_WIDTH = 105;  // the narrowest answer key that shows a sign's name readably
  const STATUS = 20;      // one line of progress
  const STATUS_WIDTH = 150;  // beside the screen: room for the progress on two lines

  // `keys`: whether the on-screen keys show; `tools`: how many of the page's own buttons there
  // are; `mostChoices`: the most keys any wait of the trainer offers, as it says. Room is kept
  // for them whatever the wait, so the screen never jumps: one of them (a key that ends or
  // throws away work) stands apart.
  // A room too small for the screen beside the keys (a phone's own keyboard up at the name
  // prompt: 320 × 264 of 320 × 480) gives the screen the room and keeps only the page's own
  // buttons and Type; `keysDropped` says so.
  const SMALLEST_SCREEN = 200;
  function planLayout(width, height, keys, tools, mostChoices) {
    const plan = planRoom(width, height, keys, tools, mostChoices);
    if (!keys || plan.screen.width >= SMALLEST_SCREEN || Math.min(width, height) >= 300) return plan;
    return { ...planRoom(width, height, false, tools + 1, mostChoices), keysDropped: true };
  }

  function planRoom(width, height, keys, tools, mostChoices) {
    const letters = Math.max(0, (mostChoices || 0) - 1);
    const small = Math.min(width, height) < 600;
    const margin = Math.min(width, height) < 480 ? 2 : 12;
    const key = small ? 44 : 48;  // a touch target never smaller than 44 × 44
    const gap = 4;
    const apart = small ? 8 : 16;  // between the answer keys and the keys that end work
    // Between the frame and the screen, so that no glyph touches the frame.
    const pad = Math.max(3, Math.round(Math.min(width, height) / 200));
    // The one key that stands apart (Esc, Quit or No) is two cells wide, room for "Quit?".
    const bottomItems = (keys ? 2 : 0) + tools;
    const span = (count) => count * key + (count - 1) * gap;

    // `named`: keys in columns, each with its sign's name; else rows of letters. `across`: how
    // many keys the row of the keys apart holds.
    function panel(columns, named, across = columns) {
      const letterRows = keys ? Math.ceil(letters / columns) : 0;
      const bottomRows = Math.ceil(bottomItems / across);
      return {
        columns, letterRows, named,
        width: span(columns),
        lettersHeight: keys ? span(letterRows) : 0,
        height: (keys ? span(letterRows) + apart : 0) + span(bottomRows),
      };
    }
    // The screen with its frame in a room: 4:3 inside the margin of the frame.
    const screenFor = (roomWidth, roomHeight) => {
      const w = Math.max(0, Math.min(roomWidth - 2 * pad, (roomHeight - 2 * pad) * 4 / 3));
      return { width: w, height: w * 3 / 4 };
    };

    let controls;
    let screen;
    let status;
    if (width <= height) {
      const inner = width - 2 * margin;
      const roomFor = (candidate) => screenFor(inner, height - 3 * margin - candidate.height);
      const across = Math.min(Math.max(letters, 1), Math.max(1, Math.floor((inner + gap) / (key + gap))));
      controls = panel(across, false);
      // Names where the keys hold them readably and the screen keeps most of its size: with
      // the names on the keys the list on the screen is read less.
      if (keys) {
        const plain = roomFor(controls).width;
        let best = null;
        for (let named = 2; named <= 4; named++) {
          const candidate = panel(named, true, across);
          if ((inner - (named - 1) * gap) / named < NAME_WIDTH) break;
          const size = roomFor(candidate).width;
          if (size >= plain * 0.7 && (!best || size > best.size)) best = { candidate, size };
        }
        if (best) controls = best.candidate;
      }
      controls.width = inner;
      screen = roomFor(controls);
      controls.x = margin;
      controls.y = height - margin - controls.height;
      screen.x = (width - screen.width) / 2;
      screen.y = margin + pad + (controls.y - 2 * margin - 2 * pad - screen.height) / 2;
      // The progress line between the key that stands apart and the page's own buttons.
      const before = keys ? 2 * key + 2 * gap : 0;
      status = { x: margin + before, y: height - margin - key,
        width: inner - before - tools * (key + gap), height: key };
    } else {
      // The fewest columns that fit the height; with the keys shown, more while the height
      // alone holds the screen.
      const least = keys ? 2 : 1;
      let columns = least;
      while (columns < Math.max(letters, 1) && panel(columns).height > height - 2 * margin) columns += 1;
      const best = screenFor(width - 3 * margin - panel(columns).width, height - 2 * margin).width;
      // Not so wide that a screen centred in the whole width would no longer clear them.
      const clear = (count) => (width + best) / 2 + pad + margin <= width - margin - panel(count).width;
      while (keys && columns < 11 && screenFor(width - 3 * margin - panel(columns + 1).width,
        height - 2 * margin).width >= best && (clear(columns + 1) || !clear(columns))) columns += 1;
      controls = panel(columns);
      controls.x = width - margin - controls.width;
      controls.y = (height - controls.height) / 2;
      // The progress line under the screen where the height leaves room for it, else above
      // the keys, on up to three lines and at least STATUS_WIDTH wide.
      screen = screenFor(width - 3 * margin - controls.width, height - 2 * margin);
      const under = screen.height + 2 * pad + gap + STATUS;
      if (under <= height - 2 * margin) {
        screen.y = (height - under) / 2 + pad;
        status = { height: STATUS };
      } else {
        const side = Math.max(controls.width, STATUS_WIDTH);
        const lines = Math.min(3 * STATUS, height - 2 * margin - controls.height);
        screen = screenFor(width - 3 * margin - side, height - 2 * margin);
        screen.y = (height - screen.height) / 2;
        controls.y = (height - controls.height + lines) / 2;
        status = { x: controls.x + controls.width - side, y: controls.y - lines, width: side, height: lines };
      }
      // Centred in the whole width where the keys leave room for that, else in what they leave.
      const right = Math.min(controls.x, status.x === undefined ? controls.x : status.x);
      screen.x = Math.max(margin + pad, Math.min(right - margin - pad - screen.width, (width - screen.width) / 2));
      if (status.x === undefined) {
        Object.assign(status, { x: screen.x - pad, y: screen.y + screen.height + pad + gap, width: screen.width + 2 * pad });
      }
    }
    controls.key = key;
    controls.gap = gap;
    controls.apart = apart;
    if (keys && letters > 0 && !controls.named) {
      controls.cover = coverFor(controls, width, margin, gap, letters);
      // Sideways the progress line beside the screen would be under them: it moves to the room
      // they leave left of the keys that stand apart.
      const under = controls.cover.y + controls.cover.height + gap;
      if (width > height) {
        controls.cover.status = { x: margin, y: under, width: controls.x - 2 * margin, height: height - margin - under };
      }
    }
    return { screen, controls, status, pad, sideways: width > height };
  }

  // Where the keys with their names cannot stand beside the screen, they take its room during
  // the answer wait: everything above the keys that stand apart, across the whole width. The
  // fewest columns whose rows fit its height, each key as tall as the room leaves it, up to
  // TALLEST.
  const TALLEST = 64;
  function coverFor(controls, width, margin, gap, answers) {
    const bottom = controls.y + controls.lettersHeight;
    const box = { x: margin, y: margin, width: width - 2 * margin, height: bottom - margin };
    let columns = 2;
    const rowsOf = (count) => Math.ceil(answers / count);
    while (columns < answers && rowsOf(columns) * (controls.key + gap) - gap > box.height) columns += 1;
    const rows = rowsOf(columns);
    const key = Math.max(controls.key, Math.min(TALLEST, Math.floor((box.height - (rows - 1) * gap) / rows)));
    box.height = rows * (key + gap) - gap;
    box.y = bottom - box.height;
    return { ...box, columns, rows, key };
  }

  // Rows of nearly equal length: never one key alone under a full row.
  function balancedRows(count, columns) {
    const rows = Math.ceil(count / columns);
    const sizes = [];
    for (let i = 0; i < rows; i++) sizes.push(Math.floor(count / rows) + (i < count % rows ? 1 : 0));
    return sizes;
  }

  // The layout of the page's room, `app` less its padding (a phone's notch), with the page's
  // own buttons that `panel` shows: the plan, and where the room starts.
  function planPage(app, panel, keysShown, mostChoices) {
    const style = getComputedStyle(app);
    const left = parseFloat(style.paddingLeft) || 0;
    const top = parseFloat(style.paddingTop) || 0;
    const width = app.clientWidth - left - (parseFloat(style.paddingRight) || 0);
    const height = app.clientHeight - top - (parseFloat(style.paddingBottom) || 0);
    const tools = panel.querySelectorAll('.tool:not([hidden])').length;
    return { plan: planLayout(width, height, keysShown, tools, mostChoices), left, top };
  }

  // The screen's box of `plan` on the page.
  function screenBoxOf(plan, left, top) {
    return { x: left + plan.screen.x, y: top + plan.screen.y,
      width: plan.screen.width, height: plan.screen.height };
  }

  // The status line where `plan` puts it: placed with the first picture already, so that what
  // it says while the trainer starts shows where it stays.
  function placeStatus(status, plan, left, top) {
    status.style.left = left + plan.status.x + 'px';
    status.style.top = top + plan.status.y + 'px';
    status.style.width = plan.status.width + 'px';
    status.style.height = plan.status.height + 'px';
    status.style.fontSize = plan.status.width < 160 ? '12px' : '';
  }

  // The on-screen keys show at first where a finger is the pointer.
  const keysShownAtFirst = () => window.matchMedia('(pointer: coarse)').matches;

  kerbwise.planLayout = planLayout;
  kerbwise.planPage = planPage;
  kerbwise.screenBoxOf = screenBoxOf;
  kerbwise.placeStatus = placeStatus;
  kerbwise.keysShownAtFirst = keysShownAtFirst;
  kerbwise.balancedRows = balancedRows;
}(self.kerbwise = self.kerbwise || {}));

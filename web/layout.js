// Where the screen and the keys go, in CSS pixels: the screen as large as the keys leave it,
// the keys under it in an upright room and beside it in a sideways one.
'use strict';

(function (kerbwise) {
  // `tools`: how many of the page's own buttons there are; `mostChoices`: the most keys any
  // wait of the trainer offers, as it says. Room is kept for them whatever the wait, so the
  // screen never jumps: one of them (a key that ends or throws away work) stands apart.
  function planLayout(width, height, keys, tools, mostChoices) {
    const together = Math.max(0, (mostChoices || 0) - 1);
    const small = Math.min(width, height) < 600;
    const margin = Math.min(width, height) < 480 ? 4 : 12;
    const key = small ? 44 : 48;  // a touch target never smaller than 44 × 44
    const gap = 4;
    const apart = small ? 8 : 16;  // between the answer letters and the keys that end work
    // The one key that stands apart (Esc, Quit or No) is two cells wide, room for "Quit?".
    const bottomItems = (keys ? 2 : 0) + tools;

    function panel(columns) {
      const span = (count) => count * key + (count - 1) * gap;
      const letterRows = keys ? Math.ceil(together / columns) : 0;
      const bottomRows = Math.ceil(bottomItems / columns);
      return {
        columns: columns,
        letterRows: letterRows,
        width: span(columns),
        lettersHeight: keys ? span(letterRows) : 0,
        height: (keys ? span(letterRows) + apart : 0) + span(bottomRows),
      };
    }
    const screenFor = (roomWidth, roomHeight) => {
      const w = Math.max(0, Math.min(roomWidth, roomHeight * 4 / 3));
      return { width: w, height: w * 3 / 4 };
    };

    let controls;
    let screen;
    if (width <= height) {
      const columns = Math.min(Math.max(together, 1), Math.max(1, Math.floor((width - 2 * margin + gap) / (key + gap))));
      controls = panel(columns);
      controls.width = width - 2 * margin;
      screen = screenFor(width - 2 * margin, height - 3 * margin - controls.height);
      controls.x = margin;
      controls.y = height - margin - controls.height;
      screen.x = (width - screen.width) / 2;
      screen.y = margin + (controls.y - margin - margin - screen.height) / 2;
    } else {
      // The fewest columns that fit the height, more while the height alone holds the screen.
      const least = keys ? 2 : 1;
      let columns = least;
      while (columns < Math.max(together, 1) && panel(columns).height > height - 2 * margin) columns += 1;
      const best = screenFor(width - 3 * margin - panel(columns).width, height - 2 * margin).width;
      while (columns < 11 && screenFor(width - 3 * margin - panel(columns + 1).width,
        height - 2 * margin).width >= best) columns += 1;
      controls = panel(columns);
      screen = screenFor(width - 3 * margin - controls.width, height - 2 * margin);
      controls.x = width - margin - controls.width;
      controls.y = (height - controls.height) / 2;
      screen.x = margin + (controls.x - margin - margin - screen.width) / 2;
      screen.y = (height - screen.height) / 2;
    }
    controls.key = key;
    controls.gap = gap;
    controls.apart = apart;
    return { screen: screen, controls: controls, sideways: width > height };
  }

  // Rows of nearly equal length: never one key alone under a full row.
  function balancedRows(count, columns) {
    const rows = Math.ceil(count / columns);
    const sizes = [];
    for (let i = 0; i < rows; i++) sizes.push(Math.floor(count / rows) + (i < count % rows ? 1 : 0));
    return sizes;
  }

  kerbwise.planLayout = planLayout;
  kerbwise.balancedRows = balancedRows;
}(self.kerbwise = self.kerbwise || {}));

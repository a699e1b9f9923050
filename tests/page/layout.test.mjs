// Where the screen, the progress line and the keys go, in every room a learner's device gives.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadPage } from './fake_page.mjs';

const { planLayout, balancedRows } = loadPage().window.kerbwise;
const ROOMS = [[320, 480], [390, 844], [844, 390], [768, 1024], [1024, 768], [1280, 800], [1920, 1080]];
const MOST_CHOICES = 23;  // 22 answers and Esc

const inside = (box, width, height) => box.x >= 0 && box.y >= 0 &&
  box.x + box.width <= width + 1e-9 && box.y + box.height <= height + 1e-9;
const apart = (a, b) => a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;

for (const [width, height] of ROOMS) {
  for (const keys of [true, false]) {
    test(`${width}×${height}, keys ${keys ? 'shown' : 'hidden'}`, () => {
      const plan = planLayout(width, height, keys, 3, MOST_CHOICES);
      const screen = plan.screen;
      assert.ok(Math.abs(screen.width * 3 - screen.height * 4) < 1e-6, 'the screen is 4:3');
      assert.ok(screen.width >= 300, `the screen is ${screen.width} wide`);
      const framed = { x: screen.x - plan.pad, y: screen.y - plan.pad,
        width: screen.width + 2 * plan.pad, height: screen.height + 2 * plan.pad };
      for (const [name, box] of [['screen', framed], ['keys', plan.controls], ['progress', plan.status]]) {
        assert.ok(inside(box, width, height), `${name} inside the room: ${JSON.stringify(box)}`);
      }
      assert.ok(apart(framed, plan.controls), 'the keys are off the screen');
      assert.ok(apart(framed, plan.status), 'the progress line is off the screen');
      assert.ok(plan.controls.key >= 44, 'a key is a touch target');
      if (keys) {
        const answers = MOST_CHOICES - 1;
        const rows = plan.controls.named ? Math.ceil(answers / plan.controls.columns) : plan.controls.letterRows;
        assert.ok(rows * plan.controls.columns >= answers, 'there is a key for every answer');
      } else {
        assert.equal(plan.controls.lettersHeight, 0);
      }
    });
  }
}

test('rows of keys are nearly equal, never one key alone under a full row', () => {
  for (const [count, columns, rows] of [[22, 8, [8, 7, 7]], [22, 11, [11, 11]], [3, 8, [3]], [9, 8, [5, 4]], [0, 8, []]]) {
    assert.deepEqual([...balancedRows(count, columns)], rows, `${count} in rows of ${columns}`);
  }
});

// Every answer key carries its sign's name on a key of at least 44 × 44, readable at 12 px: beside
// the screen where the room holds them (the screen then keeps its room), else over the screen's
// room for the answer wait, above the keys that stand apart and inside the room.
test('the answer keys carry their names in every phone\'s room, upright and sideways', () => {
  const answers = MOST_CHOICES - 1;
  // A key wide enough for a letter and "CONSTRUCTION" at 12 px; the smallest sideways room
  // holds no more than five columns of narrower keys, where the longest names take two lines.
  for (const [width, height, covered, least] of [[320, 480, true, 100], [844, 390, true, 100],
    [480, 320, true, 88], [390, 844, false, 100], [768, 1024, false, 100]]) {
    const room = `${width}×${height}`;
    const { controls, screen, pad } = planLayout(width, height, true, 3, MOST_CHOICES);
    const framed = { x: screen.x - pad, y: screen.y - pad, width: screen.width + 2 * pad, height: screen.height + 2 * pad };
    const keys = controls.named ? {
      columns: controls.columns, key: controls.key,
      box: { x: controls.x, y: controls.y, width: controls.width, height: controls.lettersHeight },
    } : controls.cover && { columns: controls.cover.columns, key: controls.cover.key, box: controls.cover };
    assert.ok(keys, `${room}: names on the keys`);
    assert.equal(Boolean(controls.cover), covered, `${room}: the name keys ${covered ? 'cover' : 'stand beside'} the screen`);
    const rows = Math.ceil(answers / keys.columns);
    const keyWidth = (keys.box.width - (keys.columns - 1) * controls.gap) / keys.columns;
    const keyHeight = (keys.box.height - (rows - 1) * controls.gap) / rows;
    assert.ok(keyWidth >= least && keyHeight >= 44 && keys.key >= 44, `${room}: a name key is ${keyWidth}×${keyHeight}`);
    assert.ok(inside(keys.box, width, height), `${room}: the name keys inside the room`);
    const apartRow = { x: controls.x, y: controls.y + controls.lettersHeight + controls.apart,
      width: controls.width, height: controls.height - controls.lettersHeight - controls.apart };
    assert.ok(apart(keys.box, apartRow), `${room}: the name keys clear of the keys that stand apart`);
    // Sideways the progress line moves off the screen's room to stay in view.
    const moved = controls.cover && controls.cover.status;
    const progress = moved || planLayout(width, height, true, 3, MOST_CHOICES).status;
    assert.equal(Boolean(moved), covered && width > height, `${room}: the progress line moves`);
    assert.ok(inside(progress, width, height) && progress.width >= 60 && progress.height >= 20 &&
      apart(progress, keys.box) && (!moved || apart(progress, apartRow)), `${room}: the progress line in view: ${JSON.stringify(progress)}`);
    if (!covered) assert.ok(apart(keys.box, framed), `${room}: the name keys beside the screen`);
    else assert.ok(!apart(keys.box, framed), `${room}: the name keys over the screen's room`);
  }
  assert.equal(planLayout(320, 480, false, 3, MOST_CHOICES).controls.cover, undefined, 'without the keys nothing covers the screen');
});

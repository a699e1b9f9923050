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

// The waits of the trainer as its hints describe them to the page.
const NAMES = ['NO ENTRY', 'STOP', 'GIVE WAY', 'ONE WAY', 'NO U-TURN', 'ROUNDABOUT', 'CROSSROADS',
  'BEND LEFT', 'BEND RIGHT', 'HUMP BRIDGE', 'ROAD NARROWS', 'CONSTRUCTION', 'SCHOOL', 'PEDESTRIANS',
  'CATTLE', 'FALLING ROCKS', 'SLIPPERY ROAD', 'LEVEL CROSSING', 'TWO-WAY TRAFFIC', 'NO PARKING',
  'NO OVERTAKING', 'SPEED LIMIT'];
const esc = { key: 'Escape', label: 'Esc', effect: 'throws-work-away' };

export const menu = () => ({ kind: 'menu', scene: 'menu', choices: [
  { key: 't', label: 'Test' }, { key: 'r', label: 'Review' },
  { key: 'q', label: 'Quit', effect: 'ends-program' }] });

// The list of names: a key for each letter, and its row on the screen.
export const answers = ({ progressText = '0 of 21 right · 0 tries' } = {}) => ({
  kind: 'answers', scene: 'answers', progressText, choices: [
    ...NAMES.map((text, i) => {
      const letter = String.fromCharCode(65 + i);
      return { key: letter.toLowerCase(), label: letter, text, row: 2 + i };
    }), esc] });

export const nameLine = () => ({ kind: 'line', scene: 'name', choices: [] });
export const verdict = (scene) => ({ kind: 'none', scene, choices: [] });
export const tryAgain = () => ({ kind: 'try-again', scene: 'result', choices: [
  { key: 'y', label: 'Yes' }, { key: 'n', label: 'No', effect: 'ends-program' }] });
export const review = () => ({ kind: 'review', scene: 'slide', progressText: 'Sign 1 of 22', choices: [esc], actsWhenThePauseEnds: true });

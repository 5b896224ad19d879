import { describe, expect, it } from 'vitest';
import { bubblePosition } from './bubblePosition.ts';

const pane = { left: 100, right: 900, top: 50, bottom: 650 };
const box = (x: number, y: number) => ({ left: x, right: x + 2, top: y, bottom: y + 20 });

describe('bubble position', () => {
  it.each([
    ['centred over the selection start', box(499, 300), 140, { x: 400, y: 204 }],
    ['held inside the left side', box(110, 300), 140, { x: 140, y: 204 }],
    ['held further in with more open', box(110, 300), 225, { x: 225, y: 204 }],
    ['held inside the right side', box(895, 300), 140, { x: 660, y: 204 }],
    ['below the line when there is no room above', box(499, 102), 140, { x: 400, y: 82 }],
  ])('%s', (_name, start, half, expected) => {
    expect(bubblePosition(start, pane, half)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { scrollToShow, tabAfter, tabSwitchStep, wheelDelta } from './tabStrip.ts';

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}, code = k) => ({
  key: k,
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe('tab switching keys', () => {
  it.each([
    ['Ctrl+Tab', key('Tab', { ctrlKey: true }), 1],
    ['Ctrl+Shift+Tab', key('Tab', { ctrlKey: true, shiftKey: true }), -1],
    ['Ctrl+Shift+Tab as the web view names it', key('Unidentified', { ctrlKey: true, shiftKey: true }, 'Tab'), -1],
    ['Ctrl+PageDown', key('PageDown', { ctrlKey: true }), 1],
    ['Ctrl+PageUp', key('PageUp', { ctrlKey: true }), -1],
    ['Tab alone (indentation)', key('Tab'), 0],
    ['PageDown alone (scrolling)', key('PageDown'), 0],
    ['Ctrl+Shift+PageDown', key('PageDown', { ctrlKey: true, shiftKey: true }), 0],
    ['Ctrl+Alt+Tab', key('Tab', { ctrlKey: true, altKey: true }), 0],
  ])('%s', (_name, event, step) => {
    expect(tabSwitchStep(event)).toBe(step);
  });

  it.each([
    [['a', 'b', 'c'], 'a', 1, 'b'],
    [['a', 'b', 'c'], 'c', 1, 'a'],
    [['a', 'b', 'c'], 'a', -1, 'c'],
    [['a', 'b', 'c'], 'b', -1, 'a'],
    [['a'], 'a', 1, null],
    [[], null, 1, null],
    [['a', 'b'], null, -1, 'b'],
  ] as const)('%j from %s by %i is %s', (paths, current, step, next) => {
    expect(tabAfter(paths, current, step)).toBe(next);
  });
});

describe('the strip', () => {
  it.each([
    ['a tab in view stays put', 100, 300, { start: 150, width: 85 }, 100],
    ['a tab past the right edge brings its end in', 0, 300, { start: 900, width: 85 }, 685],
    ['a tab before the left edge brings its start in', 500, 300, { start: 200, width: 85 }, 200],
    ['a tab wider than the strip shows its start', 0, 60, { start: 200, width: 85 }, 200],
  ])('%s', (_name, scroll, visible, tab, want) => {
    expect(scrollToShow(scroll, visible, tab)).toBe(want);
  });

  it('scrolls sideways by the larger wheel delta, lines and pages in pixels', () => {
    expect(wheelDelta({ deltaX: 0, deltaY: 53, deltaMode: 0 })).toBe(53);
    expect(wheelDelta({ deltaX: -20, deltaY: 5, deltaMode: 0 })).toBe(-20);
    expect(wheelDelta({ deltaX: 0, deltaY: -3, deltaMode: 1 })).toBe(-90);
  });
});

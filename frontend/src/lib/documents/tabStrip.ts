// What the tab strip does beyond showing the tabs: keeping the current tab
// in view, scrolling with the wheel, and the keys that switch tabs.

/** The tab `step` places after the current one, wrapping at both ends; null when there is nowhere to go. */
export function tabAfter(paths: readonly string[], current: string | null, step: 1 | -1): string | null {
  if (paths.length === 0) return null;
  const at = current === null ? -1 : paths.indexOf(current);
  if (at < 0) return step > 0 ? paths[0]! : paths[paths.length - 1]!;
  const next = paths[(at + step + paths.length) % paths.length]!;
  return next === current ? null : next;
}

/** Ctrl+Tab and Ctrl+PageDown go to the next tab, Ctrl+Shift+Tab and Ctrl+PageUp to the one before; else 0. */
export function tabSwitchStep(
  e: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>,
): 1 | -1 | 0 {
  if (!e.ctrlKey || e.altKey || e.metaKey) return 0;
  // With Shift held, the web view names the Tab key "Unidentified" (the system's left tab): its code still says Tab.
  if (e.key === 'Tab' || e.code === 'Tab') return e.shiftKey ? -1 : 1;
  if (e.shiftKey) return 0;
  if (e.key === 'PageDown') return 1;
  if (e.key === 'PageUp') return -1;
  return 0;
}

/** Box of an element along the strip, in the strip's scroll coordinates. */
export interface Span {
  start: number;
  width: number;
}

/** The strip's scroll offset that shows all of `tab` (or as much as fits, its start first), moving as little as it can. */
export function scrollToShow(scroll: number, visible: number, tab: Span): number {
  if (tab.start < scroll || tab.width > visible) return tab.start;
  if (tab.start + tab.width > scroll + visible) return tab.start + tab.width - visible;
  return scroll;
}

/** A wheel turn scrolls the strip sideways: the larger of the two deltas, in pixels. */
export function wheelDelta(e: Pick<WheelEvent, 'deltaX' | 'deltaY' | 'deltaMode'>): number {
  const delta = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
  // Line and page modes: a line is about one tab's height, a page one strip.
  if (e.deltaMode === 1) return delta * 30;
  if (e.deltaMode === 2) return delta * 300;
  return delta;
}

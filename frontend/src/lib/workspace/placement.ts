// Where the tree's floating parts go: the context menu beside the pointer,
// the body's scroll near its edges while dragging, the panels' widths.

export interface Point {
  x: number;
  y: number;
}

export const MENU_MIN_WIDTH = 132;
const MARGIN = 8;

/**
 * The context menu's top-left corner: its right edge 18 px right of the
 * pointer and its top 14 px below it; when it would end within 8 px of the
 * window's bottom it opens 6 px above the pointer, and when that would start
 * within 8 px of the top, it ends 8 px above the bottom (never above 8 px).
 */
export function menuPosition(pointer: Point, menu: { width: number; height: number }, window: { width: number; height: number }): Point {
  const width = Math.max(menu.width, MENU_MIN_WIDTH);
  const left = Math.max(MARGIN, Math.min(pointer.x + 18 - width, window.width - MARGIN - width));
  let top = pointer.y + 14;
  if (top + menu.height > window.height - MARGIN) {
    top = pointer.y - 6 - menu.height;
    if (top < MARGIN) top = Math.max(MARGIN, window.height - MARGIN - menu.height);
  }
  return { x: left, y: top };
}

export const DRAG_THRESHOLD = 6;

/** The drag starts once the pointer is 6 px from where it was pressed. */
export function passedDragThreshold(from: Point, to: Point): boolean {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  return dx * dx + dy * dy >= DRAG_THRESHOLD * DRAG_THRESHOLD;
}

export const EDGE_ZONE = 28;

/** Pixels to scroll the tree body on a move at `y`: up near its top, down near its bottom. */
export function edgeScroll(y: number, top: number, bottom: number): number {
  if (y - top < EDGE_ZONE) return -0.6 * (EDGE_ZONE - (y - top));
  if (bottom - y < EDGE_ZONE) return 0.6 * (EDGE_ZONE - (bottom - y));
  return 0;
}

/** A panel's width while its resizer is dragged: the start width plus the travel, within limits. */
export function resizedWidth(startWidth: number, startX: number, x: number, limits: { min: number; max: number }): number {
  return Math.min(limits.max, Math.max(limits.min, startWidth + x - startX));
}

/** A screen box, as `getBoundingClientRect` and `coordsAtPos` give them. */
export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * Where the bubble's centre goes, relative to the pane: above the selection
 * start, or below its line when there is no room above; never past the
 * pane's sides (`halfWidth` is half the bar's width).
 */
export function bubblePosition(selectionStart: Box, pane: Box, halfWidth: number): { x: number; y: number } {
  const width = pane.right - pane.left;
  const centre = (selectionStart.left + selectionStart.right) / 2 - pane.left;
  const x = Math.min(Math.max(centre, halfWidth), width - halfWidth);
  const above = selectionStart.top - pane.top - 46;
  const y = above > 6 ? above : selectionStart.bottom - pane.top + 10;
  return { x, y };
}

export const BUBBLE_HALF_WIDTH = 140;
export const BUBBLE_HALF_WIDTH_MORE = 225;

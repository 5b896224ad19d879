// One rendering turn: resolves after the browser's next frame, so that what a
// flush drew is laid out and styled before the export reads it.
export function renderingTurn(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// Work the first screen does not show waits until the page has drawn once.

/** Resolves once the frame being prepared has been drawn. */
export function afterFirstFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

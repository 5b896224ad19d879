// Work the first screen does not show waits until the page has drawn once.

/**
 * Resolves in the first task after the first frame has been drawn: the page's
 * next frame begins only once the one before it has reached the screen.
 */
export function afterFirstFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

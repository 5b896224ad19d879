// Work the first screen does not show waits until the page has drawn once.

/** A page that has not drawn by then is not on screen (rAF does not run): the work goes ahead. */
export const FIRST_FRAME_LATEST_MS = 3000;

/**
 * Resolves in the first task after the first frame has been drawn: the page's
 * next frame begins only once the one before it has reached the screen.
 */
export function afterFirstFrame(): Promise<void> {
  return new Promise((resolve) => {
    const latest = setTimeout(resolve, FIRST_FRAME_LATEST_MS);
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        setTimeout(() => {
          clearTimeout(latest);
          resolve();
        }, 0),
      ),
    );
  });
}

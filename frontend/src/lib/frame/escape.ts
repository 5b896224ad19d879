// Escape closes the innermost open menu or popover, wherever the focus is.

/**
 * For a popover whose keys stay inside it: every key but Escape, which goes
 * on to the window, there to close the popovers (or first leave zen) as it
 * does with the focus anywhere else.
 */
export function keysStayInside(e: KeyboardEvent): void {
  if (e.key !== 'Escape') e.stopPropagation();
}

/**
 * While the element is on the page, Escape closes it and goes no further:
 * taken on the way down to the focused element, before anything that the
 * key would reach, so that only this menu closes, not the popovers under it.
 */
export function escapeCloses(node: HTMLElement, close: () => void): { update(close: () => void): void; destroy(): void } {
  const win = node.ownerDocument.defaultView!;
  const keydown = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.stopPropagation();
    e.preventDefault();
    close();
  };
  win.addEventListener('keydown', keydown, true);
  return {
    update: (next) => (close = next),
    destroy: () => win.removeEventListener('keydown', keydown, true),
  };
}

/**
 * Key presses inside a frame of the page's own origin never reach the page:
 * Escape there closes as it does outside the frame.
 */
export function frameEscapeCloses(frame: HTMLIFrameElement, close: () => void): { update(close: () => void): void; destroy(): void } {
  let inner: Window | null = null;
  const keydown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') close();
  };
  const attach = () => {
    inner?.removeEventListener('keydown', keydown);
    inner = frame.contentWindow;
    inner?.addEventListener('keydown', keydown);
  };
  frame.addEventListener('load', attach);
  return {
    update: (next) => (close = next),
    destroy: () => {
      frame.removeEventListener('load', attach);
      inner?.removeEventListener('keydown', keydown);
    },
  };
}

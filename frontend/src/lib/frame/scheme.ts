// The page's colour scheme: the document element's theme attribute, the
// code-highlight style element of that scheme, and the window's own theme.

import type { Scheme } from './frame.ts';

/**
 * Enables the highlight styles of `scheme` (the style elements marked
 * `data-scheme`, installed with the first opened document), disables the
 * other's, and sets `data-theme`; then tells the window.
 */
export function applyScheme(scheme: Scheme, doc: Document, setWindowTheme: (scheme: Scheme) => void): void {
  for (const style of doc.querySelectorAll<HTMLStyleElement>('style[data-scheme]')) {
    style.disabled = style.dataset.scheme !== scheme;
  }
  doc.documentElement.dataset.theme = scheme;
  setWindowTheme(scheme);
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Whether the system prefers dark now, and a subscription to its changes. */
export function systemScheme(win: Pick<Window, 'matchMedia'>) {
  const query = win.matchMedia(DARK_QUERY);
  return {
    prefersDark: () => query.matches,
    watch(onChange: (dark: boolean) => void): () => void {
      const listener = (e: MediaQueryListEvent) => onChange(e.matches);
      query.addEventListener('change', listener);
      return () => query.removeEventListener('change', listener);
    },
  };
}

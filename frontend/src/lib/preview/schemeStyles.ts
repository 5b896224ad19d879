// The code-highlight style sheets that come with the first opened document,
// one per scheme; the light one is also what an export carries.

let lightCss = '';

/**
 * Replaces the two scheme style elements and remembers their CSS. The one
 * of the scheme not in use (the page's `data-theme`) starts disabled, as the
 * scheme's application would leave it.
 */
export function installSchemeStyles(cssDark: string, cssLight: string, doc: Document = document): void {
  for (const old of doc.querySelectorAll('style[data-scheme]')) old.remove();
  const inUse = doc.documentElement.dataset.theme === 'dark' ? 'dark' : 'light';
  for (const [scheme, css] of [
    ['dark', cssDark],
    ['light', cssLight],
  ] as const) {
    const el = doc.createElement('style');
    el.dataset.scheme = scheme;
    el.textContent = css;
    doc.head.appendChild(el);
    el.disabled = scheme !== inUse;
  }
  lightCss = cssLight;
}

/** The light highlight CSS installed last, or empty text before any. */
export function lightHighlightCss(): string {
  return lightCss;
}

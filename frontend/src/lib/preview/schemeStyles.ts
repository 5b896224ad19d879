// The code-highlight style sheets that come with the first opened document,
// one per scheme; the light one is also what an export carries.

export type Scheme = 'light' | 'dark';

let lightCss = '';

/** Replaces the two scheme style elements and remembers their CSS. */
export function installSchemeStyles(cssDark: string, cssLight: string, doc: Document = document): void {
  for (const old of doc.querySelectorAll('style[data-scheme]')) old.remove();
  for (const [scheme, css] of [
    ['dark', cssDark],
    ['light', cssLight],
  ] as const) {
    const el = doc.createElement('style');
    el.dataset.scheme = scheme;
    el.textContent = css;
    doc.head.appendChild(el);
  }
  lightCss = cssLight;
}

/** Turns on the highlight sheet of one scheme and marks the page with it. */
export function applyScheme(scheme: Scheme, doc: Document = document): void {
  for (const el of doc.querySelectorAll<HTMLStyleElement>('style[data-scheme]')) {
    el.disabled = el.dataset.scheme !== scheme;
  }
  doc.documentElement.dataset.theme = scheme;
}

/** The light highlight CSS installed last, or empty text before any. */
export function lightHighlightCss(): string {
  return lightCss;
}

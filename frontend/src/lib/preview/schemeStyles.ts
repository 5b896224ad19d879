// The code-highlight style sheets that come with the first opened document,
// one per scheme; the light one is also what an export carries.

let lightCss = '';

/**
 * The highlighter's colours sit in a cascade layer of their own, below every
 * rule of the page: a colour that a preview style's card or a slide gives a
 * token wins over them whatever the weight of either selector (a scope such
 * as `.tok-source.tok-css .tok-entity…` would otherwise outweigh the card's
 * palette and keep a colour made for the other ground).
 */
const layered = (css: string) => (css ? `@layer highlight {\n${css}\n}` : '');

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
    el.textContent = layered(css);
    doc.head.appendChild(el);
    el.disabled = scheme !== inUse;
  }
  lightCss = layered(cssLight);
}

/** The light highlight CSS installed last (in its layer), or empty text before any. */
export function lightHighlightCss(): string {
  return lightCss;
}

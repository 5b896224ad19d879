// The web view reads WOFF2, so KaTeX's style sheet keeps only those sources:
// the older WOFF and TrueType copies would be embedded into the program for
// nothing (the page may load fonts from its own origin only).
import type { Plugin } from 'vite';

const FALLBACK_SOURCE = /,\s*url\(([^)]*)\.(?:woff|ttf)\)\s*format\(["'](?:woff|truetype)["']\)/g;

/** KaTeX's CSS with every font source but the WOFF2 one removed. */
export function woff2Only(css: string): string {
  return css.replace(FALLBACK_SOURCE, '');
}

/** Applies `woff2Only` to KaTeX's style sheet before its fonts are resolved. */
export function katexWoff2Only() {
  return {
    name: 'quillnest-katex-woff2',
    enforce: 'pre' as const,
    transform(code: string, id: string) {
      if (!/[\\/]katex[\\/]dist[\\/]katex(\.min)?\.css$/.test(id.split('?')[0] ?? '')) return null;
      return { code: woff2Only(code), map: null };
    },
  } satisfies Plugin;
}

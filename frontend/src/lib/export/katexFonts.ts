// KaTeX's CSS for an exported page, with the faces the math actually uses
// embedded as data URLs so that the page needs neither the app nor the network.
import { filterRules, readableRules, ruleKind, type RuleLike, type SheetLike } from './rules.ts';

export const KATEX_FAMILY = 'KaTeX_';
/** At most this many math elements are asked for their font. */
export const MAX_MATH_ELEMENTS = 4000;
const BASE64_PIECE = 32768;

export interface FontFace {
  family: string;
  url: string;
  text: string;
}

export type LoadBytes = (url: string) => Promise<ArrayBuffer>;

const unquote = (s: string) => s.trim().replace(/^(["'])(.*)\1$/, '$2');

function fontFaceFamily(rule: RuleLike & { style?: Partial<CSSStyleDeclaration> }): string {
  return unquote(rule.style?.getPropertyValue?.('font-family') ?? '');
}

function isKatexFace(rule: RuleLike): boolean {
  return ruleKind(rule) === 'CSSFontFaceRule' && fontFaceFamily(rule).includes(KATEX_FAMILY);
}

/** The first readable sheet that declares a KaTeX font face. */
export function findKatexSheet(sheets: ArrayLike<SheetLike>): ArrayLike<RuleLike> | null {
  for (const sheet of Array.from(sheets)) {
    const rules = readableRules(sheet);
    if (rules && Array.from(rules).some(isKatexFace)) return rules;
  }
  return null;
}

/** The .woff2 address of a face's source, or null. */
export function woff2Url(src: string): string | null {
  const m = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"\s]*))\s*\)/.exec(src);
  const url = m ? (m[1] ?? m[2] ?? m[3] ?? '') : '';
  return /\.woff2(\?.*)?$/i.test(url) ? url : null;
}

/**
 * The sheet's KaTeX faces and its KaTeX style rules. Only rules whose
 * selectors name KaTeX go along: when the bundler puts KaTeX's CSS into the
 * application's own sheet, the window's layout must stay out of the export.
 */
export function katexRules(rules: ArrayLike<RuleLike>): { faces: FontFace[]; styles: string[] } {
  const faces: FontFace[] = [];
  for (const rule of Array.from(rules)) {
    if (ruleKind(rule) !== 'CSSFontFaceRule') continue;
    const family = fontFaceFamily(rule);
    const url = woff2Url((rule as { style?: CSSStyleDeclaration }).style?.getPropertyValue('src') ?? '');
    if (family.startsWith(KATEX_FAMILY) && url) faces.push({ family, url, text: rule.cssText });
  }
  return { faces, styles: filterRules(rules, (s) => /katex/i.test(s)) };
}

/**
 * The KaTeX families in use by the math of `article`: the fonts of its first
 * elements that are, or lie inside, a formula. KaTeX picks a font by the
 * classes of an element and of its parent, and the rest is inherited; so an
 * element whose tag and classes, parent's classes and parent's font match one
 * already asked has that one's font, and only the first of each kind (and
 * each formula) costs a computed style.
 */
export function usedKatexFamilies(article: Element): Set<string> {
  const used = new Set<string>();
  const fonts = new Set<string>();
  const byKind = new Map<string, string>();
  let budget = MAX_MATH_ELEMENTS;
  const visit = (el: Element, font: string): void => {
    if (!fonts.has(font)) {
      fonts.add(font);
      for (const name of font.split(',')) {
        const family = unquote(name);
        if (family.startsWith(KATEX_FAMILY)) used.add(family);
      }
    }
    const classes = el.getAttribute('class') ?? '';
    for (let child = el.firstElementChild; child && budget > 0; child = child.nextElementSibling) {
      budget--;
      const kind = `${font}\n${classes}\n${child.localName}.${child.getAttribute('class') ?? ''}`;
      let childFont = byKind.get(kind);
      if (childFont === undefined) byKind.set(kind, (childFont = getComputedStyle(child).fontFamily));
      visit(child, childFont);
    }
  };
  for (const formula of Array.from(article.getElementsByClassName('katex'))) {
    if (budget <= 0) break;
    budget--;
    visit(formula, getComputedStyle(formula).fontFamily);
  }
  return used;
}

/** Base64 built piece by piece, so no call gets the whole font as arguments. */
export function toBase64(bytes: ArrayBuffer): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  for (let i = 0; i < view.length; i += BASE64_PIECE) {
    binary += String.fromCharCode(...view.subarray(i, i + BASE64_PIECE));
  }
  return btoa(binary);
}

export function embedFace(text: string, base64: string): string {
  return text.replace(/src:[^;}]*/, `src:url("data:font/woff2;base64,${base64}") format("woff2")`);
}

const fetchBytes: LoadBytes = async (url) => {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${res.status} ${url}`);
  return res.arrayBuffer();
};

// The fonts are the page's own hashed assets and never change: each is read
// and encoded once per loader; one that failed is tried again next time.
const encoded = new WeakMap<LoadBytes, Map<string, Promise<string>>>();

function base64Font(url: string, load: LoadBytes): Promise<string> {
  let byUrl = encoded.get(load);
  if (!byUrl) encoded.set(load, (byUrl = new Map()));
  let data = byUrl.get(url);
  if (!data) {
    const fonts = byUrl;
    data = load(url).then(toBase64);
    data.catch(() => fonts.delete(url));
    fonts.set(url, data);
  }
  return data;
}

export async function inlineKatexFonts(
  article: Element,
  sheets: ArrayLike<SheetLike> = document.styleSheets,
  load: LoadBytes = fetchBytes,
): Promise<string> {
  if (!article.querySelector('.katex')) return '';
  const sheet = findKatexSheet(sheets);
  if (!sheet) return '';
  const { faces, styles } = katexRules(sheet);
  const used = usedKatexFamilies(article);
  const base = article.ownerDocument.baseURI;
  const embedded = await Promise.all(
    faces
      .filter((f) => used.has(f.family))
      .map((f) =>
        base64Font(new URL(f.url, base).href, load).then(
          (data) => embedFace(f.text, data),
          () => '',
        ),
      ),
  );
  return `${embedded.join('')}\n${styles.join('\n')}`;
}

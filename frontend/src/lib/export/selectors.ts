// Which selectors of the application's style sheets an exported page keeps:
// those that can match its content and carry none of the window's own
// layout (ids, the page body, scrollbars, the dark scheme, other styles).

export type Verdict = 'keep' | 'drop';

/** Splits a selector list at its top-level commas (not inside brackets or quotes). */
export function splitSelectorList(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(' || ch === '[') depth++;
    else if (ch === ')' || ch === ']') depth = Math.max(0, depth - 1);
    else if (ch === ',' && depth === 0) {
      out.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  const last = text.slice(start).trim();
  if (last) out.push(last);
  return out;
}

export const PERMITTED_CLASSES = new Set(['measure', 'footnotes', 'footnote-ref', 'footnote-backref', 'blk']);

const DARK_THEME = /\[\s*data-theme\s*[~|^$*]?=\s*["']?dark/i;
const ID_SELECTOR = /#[A-Za-z0-9_]/;
const SCROLLBAR = /::-?[a-z-]*scrollbar/;
const PAGE_ELEMENT = /(^|[\s>+~])(html|body)$/i;
const CLASS_TOKEN = /\.([^\s,>+~(){}[\]"':|.]+)/g;
const STYLE_CLASS = /^pv-([a-z0-9-]+)$/;

export function selectorVerdict(selector: string, styleId: string): Verdict {
  const s = selector.trim();
  if (!s || DARK_THEME.test(s) || ID_SELECTOR.test(s) || SCROLLBAR.test(s) || PAGE_ELEMENT.test(s)) return 'drop';
  for (const [, name = ''] of s.matchAll(CLASS_TOKEN)) {
    if (PERMITTED_CLASSES.has(name)) continue;
    const style = STYLE_CLASS.exec(name);
    if (style) {
      if (style[1] !== styleId) return 'drop';
    } else if (!name.startsWith('tok-')) return 'drop';
  }
  return 'keep';
}

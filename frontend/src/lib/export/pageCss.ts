// The page CSS of an export: the application's rules that apply to the
// content, the light code highlighting, the page colours and the text size.
import { previewStylesText } from '../preview/styleSheet.ts';
import { filterRules, readableRules, type SheetLike } from './rules.ts';
import { selectorVerdict } from './selectors.ts';

/** Below this length the page's sheets were evidently not readable. */
export const SHORT_PAGE_CSS = 4000;

// The page's sheets change rarely (a style's sheet or the reading font
// arrives, a scheme is installed): the kept rules are remembered per style
// for as long as the same sheets, with the same number of rules, are there.
const sheetIds = new WeakMap<object, number>();
let lastSheetId = 0;
let kept = { sheets: '', byStyle: new Map<string, string>() };

function sheetsKey(sheets: ArrayLike<SheetLike>): string {
  return Array.from(sheets, (sheet) => {
    let id = sheetIds.get(sheet);
    if (id === undefined) sheetIds.set(sheet, (id = ++lastSheetId));
    return `${id}${sheet.disabled ? '-' : '+'}${readableRules(sheet)?.length ?? 'x'}`;
  }).join(' ');
}

/** The kept rules of the page's live style sheets, joined with line breaks. */
export function filterAppCss(styleId: string, sheets: ArrayLike<SheetLike> = document.styleSheets): string {
  const key = sheetsKey(sheets);
  if (kept.sheets !== key) kept = { sheets: key, byStyle: new Map() };
  let css = kept.byStyle.get(styleId);
  if (css === undefined) kept.byStyle.set(styleId, (css = keptRules(styleId, sheets)));
  return css;
}

function keptRules(styleId: string, sheets: ArrayLike<SheetLike>): string {
  const out: string[] = [];
  for (const sheet of Array.from(sheets)) {
    if (sheet.disabled || isSchemeStyle(sheet.ownerNode)) continue;
    const rules = readableRules(sheet);
    if (rules) out.push(...filterRules(rules, (s) => selectorVerdict(s, styleId) === 'keep'));
  }
  return out.join('\n');
}

function isSchemeStyle(node: unknown): boolean {
  const el = node as Partial<Element> | null;
  return el?.localName === 'style' && el.hasAttribute?.('data-scheme') === true;
}

/** The body colours of a dark or tinted article; nothing for a white one. */
export function pageColourRule(background: string, color: string): string {
  const bg = background.trim();
  if (!bg || bg === 'transparent') return '';
  const numbers = (bg.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map(Number);
  if (numbers.length === 3 && numbers.every((n) => n >= 250)) return '';
  return `body{background:${bg};${color ? `color:${color};` : ''}}\n`;
}

/** The reader's text size, when it is a plain pixel value. */
export function textSizeRule(value: string): string {
  const v = value.trim();
  return /^\d{1,3}(\.\d+)?px$/.test(v) ? `:root{--text-fs:${v}}` : '';
}

export interface PageCssSources {
  sheets: ArrayLike<SheetLike>;
  article: Element | null;
  root: Element;
}

function pageSources(doc: Document): PageCssSources {
  return { sheets: doc.styleSheets, article: doc.querySelector('article.measure'), root: doc.documentElement };
}

export async function collectPageCss(
  styleId: string,
  lightCodeCss: string,
  src: PageCssSources = pageSources(document),
): Promise<string> {
  let css: string;
  try {
    const article = src.article ? getComputedStyle(src.article) : null;
    css = [
      filterAppCss(styleId, src.sheets),
      lightCodeCss,
      article ? pageColourRule(article.backgroundColor, article.color) : '',
      textSizeRule(getComputedStyle(src.root).getPropertyValue('--text-fs')),
    ].join('\n');
  } catch {
    css = '';
  }
  if (css.length < SHORT_PAGE_CSS) css = `${await previewStylesText()}\n${css}`;
  return css;
}

// The five reading fonts of the editor and the preview, and the outside
// stylesheet that only "霞鹜文楷" needs. Each stack names the macOS fonts
// first; where a stack names nothing else, the Linux fonts that look the
// same part are appended before the generic family, so each choice looks
// its own on Linux too.

export interface ReadingFont {
  name: string;
  stack: string;
  /** Families that come from the outside stylesheet, when the stack needs it. */
  webFamilies?: readonly string[];
}

export const READING_FONTS: readonly ReadingFont[] = [
  {
    name: '苹方黑体 · 无衬线',
    stack: '-apple-system, BlinkMacSystemFont, "PingFang SC", "Noto Sans CJK SC", sans-serif',
  },
  { name: '宋体 · 衬线', stack: '"Songti SC", "Noto Serif CJK SC", serif' },
  {
    name: '霞鹜文楷 · 开源',
    stack: '"LXGW WenKai Screen", "LXGW WenKai", "Kaiti SC", "AR PL UKai CN", serif',
    webFamilies: ['LXGW WenKai Screen', 'LXGW WenKai'],
  },
  { name: '楷体 · 手写', stack: '"Kaiti SC", "STKaiti", "AR PL UKai CN", serif' },
  { name: '圆体 · 亲和', stack: '"Yuanti SC", "PingFang SC", "WenQuanYi Micro Hei", sans-serif' },
];

export function nextReadingFont(index: number): number {
  return (index + 1) % READING_FONTS.length;
}

export const READING_FONT_SHEET_PATH = '/npm/lxgw-wenkai-webfont@1.7.0/style.css';

/** The parts of the page the loader touches. */
export interface SheetHost {
  find(): HTMLLinkElement | null;
  insert(href: string): HTMLLinkElement;
}

export const documentSheetHost = (doc: Document): SheetHost => ({
  find: () => doc.querySelector<HTMLLinkElement>('link[data-reading-font]'),
  insert: (href) => {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.dataset.readingFont = '';
    doc.head.appendChild(link);
    return link;
  },
});

/**
 * Puts the outside stylesheet in force exactly while a font that needs it
 * is chosen: inserted the first time (never in the page's head, so a slow
 * or absent network does not hold up the first paint), switched off and
 * on afterwards. Without an origin nothing is loaded.
 */
export function applyReadingFontSheet(font: ReadingFont, origin: string, host: SheetHost): void {
  const needed = !!font.webFamilies && origin !== '';
  const link = host.find();
  if (link) link.disabled = !needed;
  else if (needed) host.insert(origin + READING_FONT_SHEET_PATH);
}

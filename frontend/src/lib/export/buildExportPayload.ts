// What doc_export needs from the live preview: its blocks as drawn (math
// typeset, images as data URLs) and the CSS that makes them look the same.
import type { ExportPayload } from '../frame/exportCurrent.ts';
import { lightHighlightCss } from '../preview/schemeStyles.ts';
import { inlineKatexFonts } from './katexFonts.ts';
import { collectPageCss } from './pageCss.ts';

export const PREVIEW_NOT_READY = '预览尚未就绪，稍后再试';

export async function buildExportPayload(styleId: string, doc: Document = document): Promise<ExportPayload> {
  const article = doc.querySelector('article.measure');
  const blocks = article ? Array.from(article.querySelectorAll('.md-block'), (b) => ({ html: b.innerHTML })) : [];
  if (!article || blocks.length === 0) throw new Error(PREVIEW_NOT_READY);
  const pageCss = await collectPageCss(styleId, lightHighlightCss(), {
    sheets: doc.styleSheets,
    article,
    root: doc.documentElement,
  });
  return { pageCss: `${pageCss}\n${await inlineKatexFonts(article, doc.styleSheets)}`, blocks };
}

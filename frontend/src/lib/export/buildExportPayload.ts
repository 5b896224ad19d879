// What doc_export needs from the live preview: its blocks as drawn (math
// typeset, images as data URLs) and the CSS that makes them look the same.
import type { ExportPayload } from '../frame/exportCurrent.ts';
import { lightHighlightCss } from '../preview/schemeStyles.ts';
import { inlineKatexFonts } from './katexFonts.ts';
import { collectPageCss } from './pageCss.ts';

export const PREVIEW_NOT_READY = '预览尚未就绪，稍后再试';
/** How long an export waits for workspace images the preview is still reading. */
export const IMAGE_WAIT_MS = 3000;

// Workspace images still on their way (web images are left to the web).
const PENDING_IMAGES = 'img.is-loading:not([src^="http:"]):not([src^="https:"])';

/** Resolves once no workspace image of `article` is loading, or after `ms`. */
export function imagesSettled(article: Element, ms = IMAGE_WAIT_MS): Promise<void> {
  const until = Date.now() + ms;
  return new Promise((resolve) => {
    const poll = () => {
      if (!article.querySelector(PENDING_IMAGES) || Date.now() >= until) resolve();
      else setTimeout(poll, 16);
    };
    poll();
  });
}

export async function buildExportPayload(styleId: string, doc: Document = document): Promise<ExportPayload> {
  const article = doc.querySelector('article.measure');
  // Right after opening a note its images may still be read: waiting a moment
  // puts them into the page instead of leaving warnings.
  if (article) await imagesSettled(article);
  const blocks = article ? Array.from(article.querySelectorAll('.md-block'), (b) => ({ html: b.innerHTML })) : [];
  if (!article || blocks.length === 0) throw new Error(PREVIEW_NOT_READY);
  const pageCss = await collectPageCss(styleId, lightHighlightCss(), {
    sheets: doc.styleSheets,
    article,
    root: doc.documentElement,
  });
  return { pageCss: `${pageCss}\n${await inlineKatexFonts(article, doc.styleSheets)}`, blocks };
}

// Draws one block of the preview: the engine's HTML (safe mode, raw HTML
// omitted, which is why it may go through innerHTML), its math and its
// workspace images.
import { loadLocalImage, localImagePath, rewriteCachedImages, watchImage } from './images.ts';
import type { ImageSource, SizedImages } from './images.ts';
import { renderMath } from './math.ts';
import type { MathEngine } from './mathEngine.ts';

export interface BlockDrawing {
  images: ImageSource;
  math: MathEngine;
  /** The absolute folder of the note shown, or "" for none. */
  noteFolder?: () => string;
}

export type DrawBlock = (el: HTMLElement, html: string) => void;

const HAS_IMAGE = /<img/i;

export function createBlockDrawer({ images, math, noteFolder = () => '' }: BlockDrawing): DrawBlock {
  const sizedByElement = new WeakMap<HTMLElement, SizedImages>();
  // Blocks drawn before KaTeX arrived; a block redrawn meanwhile without math leaves the set.
  let waitingForMath = new Set<HTMLElement>();

  function typeset(el: HTMLElement): void {
    const engine = math.current();
    if (engine) {
      renderMath(el, engine);
      return;
    }
    waitingForMath.add(el);
    math.load().then(
      (loaded) => {
        const waiting = waitingForMath;
        waitingForMath = new Set();
        for (const w of waiting) if (w.isConnected) renderMath(w, loaded);
      },
      () => waitingForMath.delete(el),
    );
  }

  return (el, html) => {
    const hasImages = HAS_IMAGE.test(html);
    let sized = sizedByElement.get(el);
    const folder = hasImages ? noteFolder() : '';
    el.innerHTML = hasImages && sized ? rewriteCachedImages(html, sized, folder) : html;
    if (html.includes('$')) typeset(el);
    else waitingForMath.delete(el);
    if (!hasImages) return;
    if (!sized) sizedByElement.set(el, (sized = new Map()));
    for (const img of el.querySelectorAll('img')) {
      if (img.hasAttribute('data-local')) continue;
      const rel = localImagePath(img.getAttribute('src'), folder);
      if (rel != null) void loadLocalImage(img, rel, sized, images);
      else watchImage(img);
    }
  };
}

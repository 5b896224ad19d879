// Workspace images in the preview: the web view cannot load workspace files,
// so their paths become data URLs read through the native side.

export interface SizedImage {
  uri: string;
  width: number;
  height: number;
}

/** Per block element: workspace-relative path → its data URL and natural size. */
export type SizedImages = Map<string, SizedImage>;

export interface ImageSource {
  /**
   * The data URL of a workspace-relative image path, read once per page
   * (the IPC client's image cache); rejects with the native text.
   */
  read(rel: string): Promise<string>;
  /** Natural size of a data URL; 0 × 0 when it does not decode. */
  measure(uri: string): Promise<{ width: number; height: number }>;
}

/** `decodeURIComponent` that leaves a malformed escape as it was written. */
export function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * The workspace-relative path of an image source that lies in the images
 * folder (or the absolute path of one relative to `noteFolder`), or null for every other source (left to the web view). The engine
 * percent-encodes non-ASCII names, the native side wants the file's own name.
 */
export function localImagePath(src: string | null, noteFolder = ''): string | null {
  if (src == null) return null;
  const rel = src.startsWith('./') ? src.slice(2) : src;
  if (rel.startsWith('images/')) return safeDecode(rel);
  // Any other relative path is read from the note's own folder (a note
  // outside the workspace links its stored images so); the native side
  // reads it only when it lies inside the workspace.
  if (!noteFolder || /^([a-z][a-z0-9+.-]*:|\/|#|\?)/i.test(src)) return null;
  const parts = noteFolder.split('/');
  for (const part of safeDecode(src).split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.' && part !== '') parts.push(part);
  }
  return parts.join('/');
}

const ENTITIES: Record<string, string> = { '&amp;': '&', '&quot;': '"', '&lt;': '<', '&gt;': '>', '&#39;': "'" };

function unescapeAttribute(value: string): string {
  return value.replace(/&(?:amp|quot|lt|gt|#39);/g, (e) => ENTITIES[e] ?? e);
}

function escapeAttribute(value: string): string {
  return value.replace(/[&"<>]/g, (c) => `&${{ '&': 'amp', '"': 'quot', '<': 'lt', '>': 'gt' }[c]};`);
}

const IMG_TAG = /<img\b[^>]*>/gi;
const SRC_ATTR = /\s+src="([^"]*)"/i;

/**
 * Writes the images a block element already knows straight into its HTML,
 * with their size, so a redrawn block shows them at once and its layout does
 * not jump. Such images carry `data-local` and are not loaded again.
 */
export function rewriteCachedImages(html: string, sized: SizedImages, noteFolder = ''): string {
  if (sized.size === 0) return html;
  return html.replace(IMG_TAG, (tag) =>
    tag.replace(SRC_ATTR, (attr, value: string) => {
      const rel = localImagePath(unescapeAttribute(value), noteFolder);
      const entry = rel == null ? undefined : sized.get(rel);
      if (!entry) return attr;
      const size = entry.width > 0 ? ` width="${entry.width}" height="${entry.height}"` : '';
      return ` src="${escapeAttribute(entry.uri)}"${size} data-local="1"`;
    }),
  );
}

/** Loads one workspace image into its element, fading it in once it is there. */
export async function loadLocalImage(img: HTMLImageElement, rel: string, sized: SizedImages, source: ImageSource): Promise<void> {
  img.classList.add('is-loading');
  let entry = sized.get(rel);
  if (!entry) {
    let uri: string;
    try {
      uri = await source.read(rel);
    } catch {
      img.classList.remove('is-loading');
      return;
    }
    const { width, height } = await source.measure(uri).catch(() => ({ width: 0, height: 0 }));
    entry = { uri, width, height };
    sized.set(rel, entry);
  }
  if (!img.isConnected) return;
  if (entry.width > 0) {
    img.width = entry.width;
    img.height = entry.height;
  }
  img.src = entry.uri;
  img.classList.remove('is-loading');
  img.classList.add('is-fresh');
}

/** Fades in an image the web view loads itself (a web image, a relative file). */
export function watchImage(img: HTMLImageElement): void {
  if (img.complete) return;
  img.classList.add('is-loading');
  img.addEventListener(
    'load',
    () => {
      img.classList.remove('is-loading');
      img.classList.add('is-fresh');
    },
    { once: true },
  );
  img.addEventListener('error', () => img.classList.remove('is-loading'), { once: true });
}

/** Natural size through an off-screen image. */
export function measureInPage(uri: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve) => {
    const probe = new Image();
    probe.onload = () => resolve({ width: probe.naturalWidth, height: probe.naturalHeight });
    probe.onerror = () => resolve({ width: 0, height: 0 });
    probe.src = uri;
  });
}

// The preview-styles sheet: linked the first time a document is shown in a
// style other than "classic", and kept for the life of the page. The same
// CSS as text serves the export when the page's sheets cannot be read.
import sheetUrl from './styles/preview-styles.css?url';

export function ensurePreviewStylesheet(doc: Document = document): void {
  const href = new URL(sheetUrl, doc.baseURI).href;
  for (const link of doc.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')) if (link.href === href) return;
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = sheetUrl;
  doc.head.appendChild(link);
}

let text: Promise<string> | null = null;

/** The CSS of every preview style, comments included. */
export function previewStylesText(): Promise<string> {
  text ??= import('./styles/preview-styles.css?raw').then(
    (m) => m.default,
    (e: unknown) => {
      text = null;
      throw e;
    },
  );
  return text;
}

// Links inside the preview: in-document anchors resolve to headings, web
// links go to the system browser, everything else stays inert.
import { safeDecode } from './images.ts';

/** Trimmed, lower-cased, white space runs as "-", then only letters, numbers and "-". */
export function slugify(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/\s+/gu, '-')
    .replace(/[^\p{L}\p{N}-]/gu, '');
}

/** The heading an anchor names: by its text ignoring case, else by slug. */
export function findHeading(headings: Iterable<Element>, anchor: string): Element | null {
  const list = [...headings];
  const wanted = anchor.toLowerCase();
  const byText = list.find((h) => (h.textContent ?? '').trim().toLowerCase() === wanted);
  if (byText) return byText;
  const slug = slugify(anchor);
  return list.find((h) => slugify(h.textContent ?? '') === slug) ?? null;
}

export type LinkTarget =
  | { kind: 'anchor'; anchor: string }
  | { kind: 'web'; url: string }
  /** A note path, a mail address and the like: nothing happens. */
  | { kind: 'inert' };

export function classifyLink(href: string): LinkTarget {
  if (href.startsWith('#')) return { kind: 'anchor', anchor: safeDecode(href.slice(1)) };
  if (/^https?:\/\//i.test(href)) return { kind: 'web', url: href };
  return { kind: 'inert' };
}

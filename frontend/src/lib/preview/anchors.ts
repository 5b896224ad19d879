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

/**
 * The anchor of each heading, in order: its slug, or for a heading whose slug
 * an earlier one took, the slug with "-1", "-2", ... after it (the first not
 * taken), as imported documents link to headings of the same text. A heading
 * without a slug has none ("").
 */
export function headingAnchors(texts: readonly string[]): string[] {
  const taken = new Set<string>();
  const next = new Map<string, number>();
  return texts.map((text) => {
    const slug = slugify(text);
    if (slug === '') return '';
    let anchor = slug;
    if (taken.has(slug)) {
      let n = next.get(slug) ?? 1;
      while (taken.has(`${slug}-${n}`)) n++;
      anchor = `${slug}-${n}`;
      next.set(slug, n + 1);
    }
    taken.add(anchor);
    return anchor;
  });
}

/** The heading an anchor names: by its text ignoring case, else by its anchor. */
export function findHeading(headings: Iterable<Element>, anchor: string): Element | null {
  const list = [...headings];
  const texts = list.map((h) => h.textContent ?? '');
  const wanted = anchor.toLowerCase();
  const byText = texts.findIndex((t) => t.trim().toLowerCase() === wanted);
  if (byText >= 0) return list[byText]!;
  const at = headingAnchors(texts).indexOf(slugify(anchor));
  return at >= 0 ? list[at]! : null;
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

// The note search: a substring of the workspace-relative path, in any case,
// over the popup's own copy of the listing.

import { type Listing, SEPARATOR } from './listing.ts';

/**
 * A listing's paths lowered once into one text, so that a key costs one
 * indexOf a match over that text rather than one `includes` a path; the
 * last query's results are kept, so a key that leaves the query as it was
 * (a trailing space) gives the same array again. Results are the entries'
 * indices in the listing.
 */
export class SearchIndex {
  private readonly text: string;
  /** Where each path begins in `text`, and one past the last. */
  private readonly starts: Int32Array;
  private last: { query: string; results: number[] } = { query: '', results: [] };

  constructor(readonly listing: Listing) {
    const lowered = listing.text.toLowerCase();
    if (lowered.length === listing.text.length) {
      // Lowering made no character longer, so every path keeps its place.
      this.text = lowered;
      this.starts = listing.starts;
      return;
    }
    const rels = Array.from({ length: listing.length }, (_, i) => listing.rel(i).toLowerCase());
    this.starts = new Int32Array(rels.length + 1);
    let at = 0;
    rels.forEach((rel, i) => {
      this.starts[i] = at;
      at += rel.length + 1;
    });
    this.starts[rels.length] = at;
    this.text = rels.map((rel) => rel + SEPARATOR).join('');
  }

  /** Every entry whose path holds the trimmed, lowered query, in listing order; none for an empty query. */
  results(input: string): number[] {
    const query = input.trim().toLowerCase();
    if (query === this.last.query) return this.last.results;
    const results = query === '' ? [] : query.includes(SEPARATOR) ? [] : this.find(query);
    this.last = { query, results };
    return results;
  }

  private find(query: string): number[] {
    const { text, starts } = this;
    const out: number[] = [];
    let entry = 0;
    for (let at = text.indexOf(query); at !== -1; ) {
      while (starts[entry + 1]! <= at) entry++;
      out.push(entry);
      // One hit a path: go on from the next one.
      at = text.indexOf(query, starts[++entry]);
    }
    return out;
  }
}

const built = new WeakMap<Listing, SearchIndex>();

/** The index of a listing, built once for each listing: the search opened again on the same listing starts at once. */
export function searchIndex(listing: Listing): SearchIndex {
  let index = built.get(listing);
  if (!index) built.set(listing, (index = new SearchIndex(listing)));
  return index;
}

export type SearchKeyOutcome =
  | { type: 'select'; index: number }
  | { type: 'open'; index: number }
  | { type: 'close' }
  | { type: 'none' };

/** What a key in the search input does with `count` results and `selected` highlighted. */
export function searchKey(key: string, selected: number, count: number): SearchKeyOutcome {
  switch (key) {
    case 'ArrowDown':
      return { type: 'select', index: Math.max(0, Math.min(selected + 1, count - 1)) };
    case 'ArrowUp':
      return { type: 'select', index: Math.max(selected - 1, 0) };
    case 'Enter':
      if (count === 0) return { type: 'none' };
      return { type: 'open', index: selected >= 0 && selected < count ? selected : 0 };
    case 'Escape':
      return { type: 'close' };
    default:
      return { type: 'none' };
  }
}

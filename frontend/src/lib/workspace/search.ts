// The note search: a substring of the workspace-relative path, in any case,
// over the popup's own copy of the listing.

import type { VaultEntry } from '../ipc/commands.ts';

/** A listing with its paths lowered once, so that each key costs one pass of `includes`. */
export class SearchIndex {
  private readonly lowered: string[];

  constructor(readonly entries: readonly VaultEntry[]) {
    this.lowered = entries.map((e) => e.rel.toLowerCase());
  }

  /** Every entry whose path holds the trimmed, lowered query, in listing order; none for an empty query. */
  results(input: string): VaultEntry[] {
    const query = input.trim().toLowerCase();
    if (query === '') return [];
    const out: VaultEntry[] = [];
    for (let i = 0; i < this.lowered.length; i++) if (this.lowered[i]!.includes(query)) out.push(this.entries[i]!);
    return out;
  }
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

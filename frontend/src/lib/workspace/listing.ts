// The workspace listing as the page keeps it: one text of all the relative
// paths, where each begins, and a kind a byte. The listing as it arrives
// holds an object and two or three strings for every entry; at tens of
// thousands of notes those cost the page more than ten megabytes for the
// whole session, while the tree and the search read only the few entries
// they draw or match, and a path's pieces cost nothing until read.

import type { EntryKind, VaultEntry } from '../ipc/commands.ts';

/** Between two paths in `text`: no path holds it, so no match runs from one path into the next. */
export const SEPARATOR = '\0';

const KINDS: readonly EntryKind[] = ['note', 'attachment', 'dir'];

export class Listing {
  static readonly EMPTY = Listing.of([]);

  /** Every `rel`, each followed by the separator. */
  readonly text: string;
  /** Where each `rel` begins in `text`, and one past the last separator. */
  readonly starts: Int32Array;
  private readonly kinds: Uint8Array;
  /** The workspace root as the entries' paths begin with it. */
  private readonly root: string;
  /** Paths that are not the root and their `rel`, by entry. */
  private readonly ownPaths: ReadonlyMap<number, string>;

  private constructor(text: string, starts: Int32Array, kinds: Uint8Array, root: string, ownPaths: ReadonlyMap<number, string>) {
    this.text = text;
    this.starts = starts;
    this.kinds = kinds;
    this.root = root;
    this.ownPaths = ownPaths;
  }

  /** The listing of `vault_list`'s answer, in its order. */
  static of(entries: readonly VaultEntry[]): Listing {
    const first = entries[0];
    const root = first ? first.path.slice(0, first.path.length - first.rel.length) : '';
    const starts = new Int32Array(entries.length + 1);
    const kinds = new Uint8Array(entries.length);
    const ownPaths = new Map<number, string>();
    let at = 0;
    entries.forEach(({ path, rel, kind }, i) => {
      starts[i] = at;
      at += rel.length + 1;
      kinds[i] = KINDS.indexOf(kind);
      if (path.length !== root.length + rel.length || !path.startsWith(root) || !path.endsWith(rel)) ownPaths.set(i, path);
    });
    starts[entries.length] = at;
    const text = entries.map((e) => e.rel).join(SEPARATOR) + (entries.length > 0 ? SEPARATOR : '');
    return new Listing(text, starts, kinds, root, ownPaths);
  }

  get length(): number {
    return this.kinds.length;
  }

  rel(i: number): string {
    return this.text.slice(this.starts[i], this.starts[i + 1]! - 1);
  }

  path(i: number): string {
    return this.ownPaths.get(i) ?? this.root + this.rel(i);
  }

  kind(i: number): EntryKind {
    return KINDS[this.kinds[i]!]!;
  }

  /** The entry listed with this path, or -1; found in the one text, without making every entry's path. */
  indexOf(path: string): number {
    for (const [i, own] of this.ownPaths) if (own === path) return i;
    if (!path.startsWith(this.root)) return -1;
    const rel = path.slice(this.root.length) + SEPARATOR;
    for (let at = this.text.indexOf(rel); at !== -1; at = this.text.indexOf(rel, at + 1)) {
      if (at > 0 && this.text[at - 1] !== SEPARATOR) continue;
      const i = this.entryAt(at);
      if (!this.ownPaths.has(i)) return i;
    }
    return -1;
  }

  /** The entry whose `rel` begins at `at` in `text`. */
  private entryAt(at: number): number {
    let low = 0;
    let high = this.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.starts[mid]! <= at) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  entry(i: number): VaultEntry {
    return { path: this.path(i), rel: this.rel(i), kind: this.kind(i) };
  }
}

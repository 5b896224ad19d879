// The preview's copy of the engine's block list and the rules that patch it.
import type { Block, BlocksUpdated } from '../ipc/commands.ts';

/** One block as the preview shows it: the HTML is always there. */
export interface ShownBlock {
  id: number;
  start: number;
  end: number;
  line: number;
  html: string;
}

/** The block list of an opened document as shown blocks. */
export function normaliseBlocks(blocks: readonly Block[]): ShownBlock[] {
  return blocks.map((b) => ({ id: b.id, start: b.start, end: b.end, line: b.line, html: b.html ?? '' }));
}

/** A kept block of the list before an update, moved by the update's shift (in place, or as a new entry). */
export type MovedBlock<T> = (old: T, shift: number, lineShift: number) => T;
/**
 * The entry for a replaced block; `old` is the block of that id before the
 * update: in the stretch, or, for an entry without HTML, anywhere in the list.
 */
export type ReplacedBlock<T> = (block: Block, old: T | undefined) => T;

/**
 * The list after an update: the blocks before the stretch as they were, the
 * stretch's new entries, the blocks after it moved by the shift. A replaced
 * entry without HTML keeps the block of its id, looked up in the stretch
 * (where the engine's windows keep ids) before the whole list. An entry with
 * HTML is looked up in the stretch alone: an edited block comes back under a
 * new id, and indexing a long note's whole list for it cost a keystroke more
 * than the rest of the update.
 */
export function spliceBlocks<T extends { id: number }>(
  shown: readonly T[],
  update: BlocksUpdated,
  replaced: ReplacedBlock<T>,
  moved: MovedBlock<T>,
): T[] {
  const { from, to, shift, lineShift } = update;
  const stretch = new Map<number, T>();
  for (let i = from; i < to && i < shown.length; i++) stretch.set(shown[i]!.id, shown[i]!);
  let byId: Map<number, T> | undefined;
  const oldOf = (b: Block) =>
    stretch.get(b.id) ?? (b.html == null ? (byId ??= new Map(shown.map((s) => [s.id, s]))).get(b.id) : undefined);
  const out = shown.slice(0, from).concat(update.blocks.map((b) => replaced(b, oldOf(b))), shown.slice(to));
  if (shift !== 0 || lineShift !== 0) {
    for (let i = out.length - (shown.length - Math.min(to, shown.length)); i < out.length; i++) out[i] = moved(out[i]!, shift, lineShift);
  }
  return out;
}

/**
 * The shown list after an update, a new list. A block whose id is shown and
 * whose HTML is absent or unchanged keeps its shown object's content (so
 * nothing redraws it) with its new positions; every other replaced block
 * becomes a new entry. The blocks after the stretch are the same objects,
 * moved in place: on a long note a keystroke then allocates nothing for
 * them, and the patcher knows them as unchanged but for their lines.
 */
export function mergeBlocks(shown: readonly ShownBlock[], update: BlocksUpdated): ShownBlock[] {
  const merged = spliceBlocks(
    shown,
    update,
    (p, old) => {
      if (old && (p.html == null || p.html === old.html)) {
        return old.start === p.start && old.end === p.end && old.line === p.line ? old : { ...old, start: p.start, end: p.end, line: p.line };
      }
      return { id: p.id, start: p.start, end: p.end, line: p.line, html: p.html ?? old?.html ?? '' };
    },
    (old, shift, lineShift) => {
      old.start += shift;
      old.end += shift;
      old.line += lineShift;
      return old;
    },
  );
  const from = Math.min(update.from, shown.length);
  madeFrom.set(merged, { base: shown, head: from, tail: shown.length - Math.max(from, Math.min(update.to, shown.length)) });
  return merged;
}

/** How many blocks before and after an update's stretch a merged list keeps of the list it was made from. */
interface Kept {
  base: readonly ShownBlock[];
  head: number;
  tail: number;
}

const madeFrom = new WeakMap<readonly ShownBlock[], Kept>();

/**
 * Whether the block `id`, found at `index` of `before`, is still in `list`.
 * For a list merged from `before` it is looked for only where it can be: in
 * its place before the stretch, moved with those after it, or in the stretch.
 */
export function stillListed(list: readonly ShownBlock[], before: readonly ShownBlock[], index: number, id: number): boolean {
  const kept = keptAround(list, before);
  if (!kept) return list.some((b) => b.id === id);
  if (index < kept.head) return list[index]!.id === id;
  if (index >= before.length - kept.tail) return list[index + list.length - before.length]!.id === id;
  for (let i = kept.head; i < list.length - kept.tail; i++) if (list[i]!.id === id) return true;
  return false;
}

/**
 * For a list `mergeBlocks` made from `base`: how many of its first and last
 * blocks are the very objects of `base` (so the patcher need not compare
 * them one by one); undefined for any other pair of lists.
 */
export function keptAround(list: readonly ShownBlock[], base: readonly ShownBlock[]): { head: number; tail: number } | undefined {
  const kept = madeFrom.get(list);
  return kept && kept.base === base ? kept : undefined;
}

const EMPTY_PARAGRAPH = /^<p>\s*<\/p>$/;

/** True when the preview has nothing to show: no block, or only blank ones. */
export function isBlankDocument(blocks: readonly ShownBlock[]): boolean {
  for (const b of blocks) {
    const html = b.html.trim();
    if (html !== '' && !EMPTY_PARAGRAPH.test(html)) return false;
  }
  return true;
}

/**
 * Index of the block that holds a source line: the last block whose first
 * line is at or before it, or -1 before the first block. Lines grow along
 * the list, so this is a bisection.
 */
export function blockIndexAtLine(blocks: readonly ShownBlock[], line: number): number {
  let lo = 0;
  let hi = blocks.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (blocks[mid]!.line <= line) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

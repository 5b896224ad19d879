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

function samePlace(a: ShownBlock, p: Block): boolean {
  return a.start === p.start && a.end === p.end && a.line === p.line;
}

/**
 * The shown list after an update. A block whose id is shown and whose HTML is
 * absent or unchanged keeps its shown object (so nothing redraws it) with the
 * payload's positions; every other payload block becomes a new entry.
 *
 * The payload is almost always the shown list with a few blocks replaced, so
 * blocks are matched by walking both lists together; the map by id is built
 * only when the walk loses step.
 */
export function mergeBlocks(shown: readonly ShownBlock[], payload: BlocksUpdated): ShownBlock[] {
  const incoming = payload.blocks;
  const out: ShownBlock[] = new Array(incoming.length);
  let byId: Map<number, ShownBlock> | undefined;
  let cursor = 0;
  for (let i = 0; i < incoming.length; i++) {
    const p = incoming[i]!;
    let old: ShownBlock | undefined;
    if (shown[cursor]?.id === p.id) {
      old = shown[cursor++];
    } else if (shown[cursor + 1]?.id === p.id) {
      old = shown[cursor + 1];
      cursor += 2;
    } else {
      byId ??= new Map(shown.map((b) => [b.id, b]));
      old = byId.get(p.id);
    }
    const html = p.html;
    if (old && (html == null || html === old.html)) {
      out[i] = samePlace(old, p) ? old : { ...old, start: p.start, end: p.end, line: p.line };
    } else {
      out[i] = { id: p.id, start: p.start, end: p.end, line: p.line, html: html ?? old?.html ?? '' };
    }
  }
  return out;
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

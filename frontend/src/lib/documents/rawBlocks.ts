// The engine's block list kept as it comes: an update's blocks with the
// HTML an absent `html` leaves as shown.

import type { Block, BlocksUpdated } from '../ipc/commands.ts';
import { spliceBlocks } from '../preview/blocks.ts';
import type { BlockOps } from './documentStore.svelte.ts';

export const rawBlocks: BlockOps<Block> = {
  fromOpen: (blocks) => blocks.map((b) => ({ ...b })),
  merge: (shown, update: BlocksUpdated) =>
    spliceBlocks(
      shown,
      update,
      (b, old) => ({ ...b, html: b.html ?? old?.html ?? null }),
      (b, shift, lineShift) => ({ ...b, start: b.start + shift, end: b.end + shift, line: b.line + lineShift }),
    ),
};

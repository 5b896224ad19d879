// The engine's block list kept as it comes: an update's blocks with the
// HTML an absent `html` leaves as shown.

import type { Block, BlocksUpdated } from '../ipc/commands.ts';
import type { BlockOps } from './documentStore.svelte.ts';

export const rawBlocks: BlockOps<Block> = {
  fromOpen: (blocks) => blocks.map((b) => ({ ...b })),
  merge: (shown, update: BlocksUpdated) => {
    const old = new Map(shown.map((b) => [b.id, b]));
    return update.blocks.map((b) => ({ ...b, html: b.html ?? old.get(b.id)?.html ?? null }));
  },
};

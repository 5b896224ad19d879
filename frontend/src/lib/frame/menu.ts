// The native menu's items that act on the frame itself.

import type { FrameStore } from './frameStore.svelte.ts';

/** Runs a frame item; false for the ids other areas handle. */
export function runFrameMenuAction(id: string, frame: FrameStore, hasDocument: boolean): boolean {
  switch (id) {
    case 'cycle-view':
      frame.cycleView();
      return true;
    case 'zen':
      frame.toggleZen();
      return true;
    case 'theme':
      frame.toggleScheme();
      return true;
    case 'focus':
      frame.toggleFocus();
      return true;
    case 'export':
      frame.toggleExportPopover(hasDocument);
      return true;
    default:
      return false;
  }
}

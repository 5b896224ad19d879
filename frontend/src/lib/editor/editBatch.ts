import type { ChangeSet } from '@codemirror/state';
import type { Edit } from '../ipc/commands.ts';

/**
 * The batch for one editor update: every changed range of the combined change
 * set, `start` descending, so the engine can apply them in order without
 * shifting the offsets of those still to come.
 */
export function editsFromChanges(changes: ChangeSet): Edit[] {
  const edits: Edit[] = [];
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    edits.push({ start: fromA, end: toA, insert: inserted.toString() });
  });
  return edits.reverse();
}

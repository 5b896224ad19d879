import type { ChangeSet } from '@codemirror/state';

/** One record of a `doc_edit` batch: UTF-16 offsets into the text before the change. */
export interface Edit {
  start: number;
  end: number;
  insert: string;
}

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

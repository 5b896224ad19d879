import { StateField, type ChangeSet, type Text } from '@codemirror/state';
import { countCodePoints } from '../documents/documentText.ts';

/** Code points of an editor text, counted chunk by chunk without building the whole string. */
export function countTextCodePoints(doc: Text): number {
  let n = 0;
  for (const it = doc.iter(); !it.next().done; ) n += countCodePoints(it.value);
  return n;
}

/**
 * How many code points a change set adds to `before` (negative when it
 * removes more). Each changed range is read with one unit of unchanged text
 * either side, so a surrogate pair that the change splits or joins at its
 * edges is counted right; the rest of the text is never read.
 */
export function codePointDelta(before: Text, changes: ChangeSet): number {
  let delta = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    const head = before.sliceString(Math.max(0, fromA - 1), fromA);
    const tail = before.sliceString(toA, Math.min(before.length, toA + 1));
    delta +=
      countCodePoints(head + inserted.toString() + tail) - countCodePoints(head + before.sliceString(fromA, toA) + tail);
  });
  return delta;
}

/** The text's code-point count, kept up to date per transaction at the cost of the change alone. */
export const codePointCount = StateField.define<number>({
  create: (state) => countTextCodePoints(state.doc),
  update: (count, tr) => (tr.docChanged ? count + codePointDelta(tr.startState.doc, tr.changes) : count),
});

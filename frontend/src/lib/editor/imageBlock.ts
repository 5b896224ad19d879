// Where a dropped image's link goes: as a block of its own, on a line of its
// own with the blank lines Markdown needs around it, never inside or in
// front of a line of text (which would make it part of that paragraph or
// heading).

import { StateField, type Text } from '@codemirror/state';

export interface BlockInsert {
  from: number;
  to: number;
  insert: string;
  /** Where the cursor goes: right after the block's line. */
  cursor: number;
}

const isBlank = (line: string) => /^\s*$/u.test(line);

/**
 * The change that puts the one-line `block` into `doc` near `at`: in place
 * of the blank line `at` is on; before the run of text lines that `at`
 * starts; else after the run of text lines holding `at`. With `atEnd` it
 * goes after the last line.
 */
export function imageBlockInsert(doc: Text, at: number, block: string, atEnd: boolean): BlockInsert {
  const line = atEnd ? doc.line(doc.lines) : doc.lineAt(at);
  const textAt = (n: number) => n >= 1 && n <= doc.lines && !isBlank(doc.line(n).text);
  if (isBlank(line.text)) {
    const before = textAt(line.number - 1) ? '\n' : '';
    const after = textAt(line.number + 1) ? '\n' : '';
    return { from: line.from, to: line.to, insert: before + block + after, cursor: line.from + before.length + block.length };
  }
  if (!atEnd && at === line.from && !textAt(line.number - 1)) {
    return { from: line.from, to: line.from, insert: `${block}\n\n`, cursor: line.from + block.length };
  }
  let last = line.number;
  while (textAt(last + 1)) last++;
  const end = doc.line(last).to;
  return { from: end, to: end, insert: `\n\n${block}`, cursor: end + 2 + block.length };
}

/**
 * Whether the user has placed the cursor or changed the text since the
 * document was loaded into this state: a note just opened has not, and a
 * link dropped into it goes at its end rather than before its first line.
 */
export const cursorPlaced = StateField.define<boolean>({
  create: () => false,
  update: (placed, tr) => placed || tr.docChanged || tr.selection !== undefined,
});

import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from '@codemirror/lang-markdown';
import { syntaxTree } from '@codemirror/language';
import type { StateCommand } from '@codemirror/state';
import { EditorSelection } from '@codemirror/state';
import type { KeyBinding } from '@codemirror/view';

// Enter on the empty last item of a list ends the list with a blank line, so
// the paragraph typed next is its own and not a lazy continuation of the last
// item. Every other Enter continues lists and quotes the Markdown way.

/** A line holding only a list marker (with an empty task box), behind any quote marks. */
const EMPTY_ITEM = /^((?: {0,3}>[ \t]?)*) {0,3}(?:[-+*]|\d{1,9}[.)])(?:[ \t]+\[[ xX]\])?[ \t]*$/;

export const leaveListOnEmptyItem: StateCommand = ({ state, dispatch }) => {
  const { main } = state.selection;
  if (state.selection.ranges.length > 1 || !main.empty) return false;
  const line = state.doc.lineAt(main.head);
  const match = EMPTY_ITEM.exec(line.text);
  if (!match || main.head !== line.to) return false;
  const items = [];
  for (let node = syntaxTree(state).resolveInner(main.head, -1); node.parent; node = node.parent) {
    if (node.name === 'ListItem') items.push(node);
    if (node.name === 'FencedCode') return false;
  }
  // A nested list steps out one level the keymap's way; a list item after this one keeps the list going.
  const item = items[0];
  if (items.length !== 1 || !item || item.from < line.from || item.nextSibling?.name === 'ListItem') return false;
  const quote = match[1]!;
  const prev = line.number > 1 ? state.doc.line(line.number - 1).text : '';
  const blankBefore = line.number === 1 || !/[^\s>]/.test(prev);
  const insert = blankBefore ? quote : quote.trimEnd() + state.lineBreak + quote;
  dispatch(
    state.update({
      changes: { from: line.from, to: line.to, insert },
      selection: EditorSelection.cursor(line.from + insert.length),
      scrollIntoView: true,
      userEvent: 'input',
    }),
  );
  return true;
};

/**
 * The Markdown keys: Enter continues list items and quotes, and on an empty
 * item leaves the list (a nested one by one level, never turning a tight list
 * loose); Backspace after list or quote markup removes it.
 */
export const listKeymap: KeyBinding[] = [
  { key: 'Enter', run: leaveListOnEmptyItem },
  { key: 'Enter', run: insertNewlineContinueMarkupCommand({ nonTightLists: false }) },
  { key: 'Backspace', run: deleteMarkupBackward },
];

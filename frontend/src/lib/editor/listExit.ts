import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from '@codemirror/lang-markdown';
import { syntaxTree } from '@codemirror/language';
import type { Extension, StateCommand } from '@codemirror/state';
import { EditorSelection, EditorState, Prec, StateEffect, StateField } from '@codemirror/state';
import { keymap, type KeyBinding } from '@codemirror/view';

// Enter on the empty last item of a list ends the list with a blank line, so
// the paragraph typed next is its own and not a lazy continuation of the last
// item. Every other Enter continues lists and quotes the Markdown way.

/** A line holding only a list marker (with an empty task box), behind any quote marks. */
const EMPTY_ITEM = /^((?: {0,3}>[ \t]?)*) {0,3}([-+*]|\d{1,9}([.)]))(?:[ \t]+\[[ xX]\])?[ \t]*$/;
/** The start of a list item: its marker and the space after it, behind any quote marks. */
const ITEM_START = /^((?: {0,3}>[ \t]?)*) {0,3}([-+*]|\d{1,9}([.)]))[ \t]/;

/**
 * Markdown has a list go on over blank lines: a list typed after one that
 * was ended joins it, made loose, unless its marker differs (another bullet
 * character, the other delimiter of numbers). What a list is of, then:
 * bullets of one character or numbers of one delimiter.
 */
const markerKind = (match: RegExpExecArray) => match[3] ?? match[2]!;

/** The line where Enter left a list: its start, the quote marks it stands behind, the list's kind. */
interface EndedList {
  at: number;
  quote: string;
  kind: string;
}

const listEnded = StateEffect.define<EndedList | null>();

/** A line that holds nothing yet, or only the beginning of a list marker. */
const BEGUN_ITEM = /^((?: {0,3}>[ \t]?)*) {0,3}(?:[-+*]|\d{1,9}[.)]?)?$/;

/** The line right after a list the user ended, as long as it holds nothing else. */
const endedList = StateField.define<EndedList | null>({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(listEnded)) return e.value;
    if (!value || !tr.docChanged) return value;
    const at = tr.changes.mapPos(value.at, -1);
    const line = tr.newDoc.lineAt(at);
    return line.from === at && BEGUN_ITEM.test(line.text) ? { ...value, at } : null;
  },
});

/**
 * An empty HTML comment: Markdown's own way of ending a list where the next
 * one would otherwise join it (nothing of it is shown).
 */
export const LIST_SEPARATOR = '<!-- -->';

/**
 * A list item begun where a list was ended would make the two one list; a
 * separator line goes before it, in the same change, so the new list is its
 * own and the one above stays as it was.
 */
const keepNextListApart = EditorState.transactionFilter.of((tr) => {
  const ended = tr.startState.field(endedList, false);
  if (!ended || !tr.docChanged || !tr.isUserEvent('input')) return tr;
  const at = tr.changes.mapPos(ended.at, -1);
  const line = tr.newDoc.lineAt(at);
  const match = ITEM_START.exec(line.text);
  if (line.from !== at || !match || match[1] !== ended.quote || markerKind(match) !== ended.kind) return tr;
  const quote = ended.quote.trimEnd();
  const insert = `${ended.quote}${LIST_SEPARATOR}${tr.startState.lineBreak}${quote}${tr.startState.lineBreak}`;
  return [tr, { changes: { from: at, insert }, effects: listEnded.of(null), sequential: true }];
});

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
  const at = line.from + insert.length - quote.length;
  dispatch(
    state.update({
      changes: { from: line.from, to: line.to, insert },
      selection: EditorSelection.cursor(line.from + insert.length),
      effects: listEnded.of({ at, quote, kind: markerKind(match) }),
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

/** The list keys, with what keeps a list typed after an ended one apart from it. */
export const listEditing: Extension = [Prec.high(keymap.of(listKeymap)), endedList, keepNextListApart];

// Test helpers: a real editor in the test page and the events a person makes.
import { afterEach } from 'vitest';
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { Edit } from '../ipc/commands.ts';
import { createMarkdownEditor, type MarkdownEditorOptions } from './markdownEditor.ts';
import { loadDocText } from './documentLoad.ts';

// A browser fires selectionchange after the script that moved the selection;
// the test page fires it at once, inside the editor's own update.
const dispatchOnDocument = document.dispatchEvent.bind(document);
document.dispatchEvent = (event: Event) => {
  if (event.type !== 'selectionchange') return dispatchOnDocument(event);
  setTimeout(() => dispatchOnDocument(event));
  return true;
};

// Views left alive keep the parser's idle callbacks scheduled past the end of
// the file, when the test page's window is already gone.
const liveViews = new Set<EditorView>();
afterEach(() => {
  for (const view of liveViews) view.destroy();
  liveViews.clear();
});

export interface TestEditor {
  view: EditorView;
  batches: Edit[][];
  titles: string[];
  cursors: [number, number][];
  selections: [string, number, number][];
}

export function testEditor(text = '', options: Partial<MarkdownEditorOptions> = {}): TestEditor {
  const parent = document.createElement('div');
  document.body.append(parent);
  const t: TestEditor = { view: undefined as unknown as EditorView, batches: [], titles: [], cursors: [], selections: [] };
  t.view = createMarkdownEditor({
    parent,
    onEdits: (e) => t.batches.push(e),
    onTitle: (l) => t.titles.push(l),
    onCursor: (line, col) => t.cursors.push([line, col]),
    onSelection: (s, from, to) => t.selections.push([s, from, to]),
    saveImage: async () => 'images/none.png',
    ...options,
  });
  liveViews.add(t.view);
  if (text) loadDocText(t.view, text);
  return t;
}

/** Selects from..to (a cursor when `to` is left out). */
export function select(view: EditorView, from: number, to = from): void {
  view.dispatch({ selection: EditorSelection.single(from, to) });
}

/** A paste event carrying the given clipboard flavours and files, sent to the editor. */
export function paste(view: EditorView, flavours: Record<string, string>, files: File[] = []): ClipboardEvent {
  const data = new DataTransfer();
  for (const [type, value] of Object.entries(flavours)) data.setData(type, value);
  for (const file of files) data.items.add(file);
  const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
  view.contentDOM.dispatchEvent(event);
  return event;
}

export function pressKey(view: EditorView, key: string, init: KeyboardEventInit = {}): void {
  view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
}

/** Text as a person would type it at the cursor, one input transaction a character. */
export function type(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection.main;
    view.dispatch({ changes: { from, to, insert: ch }, selection: { anchor: from + ch.length }, userEvent: 'input.type' });
  }
}

import type { EditorView } from '@codemirror/view';

/** Replaces the main selection by `text` in one change and puts the cursor right after it. */
export function replaceMainSelection(view: EditorView, text: string, userEvent: string): void {
  const { from, to } = view.state.selection.main;
  const insert = view.state.toText(text);
  view.dispatch({
    changes: { from, to, insert },
    selection: { anchor: from + insert.length },
    userEvent,
    scrollIntoView: true,
  });
}

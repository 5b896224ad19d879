import type { EditorState, Text } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

// Each editor knows how to build a fresh state with its own extensions and
// the switches as they stand; a load installs one, so it reports nothing and
// leaves no undo history that could bring the previous text back.
const stateFactories = new WeakMap<EditorView, (text: string) => EditorState>();

export function registerStateFactory(view: EditorView, fresh: (text: string) => EditorState): void {
  stateFactories.set(view, fresh);
}

/** Replaces the whole text without an edit batch, with an empty undo history and the cursor at the start. */
export function loadDocText(view: EditorView, text: string): void {
  const fresh = stateFactories.get(view);
  if (!fresh) throw new Error('loadDocText needs an editor made by createMarkdownEditor');
  view.setState(fresh(text));
}

/**
 * Whether the editor text `doc` is `text` (whose line breaks may be CR LF or
 * CR), compared chunk by chunk without building the editor's text as a string.
 */
export function docMatches(doc: Text, text: string): boolean {
  const lf = text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
  if (doc.length !== lf.length) return false;
  let pos = 0;
  for (const it = doc.iter(); !it.next().done; ) {
    if (!lf.startsWith(it.value, pos)) return false;
    pos += it.value.length;
  }
  return true;
}

// The two editors the benchmark types into, bundled into one script that is
// handed to the web view through WebDriver (it is never part of the app's
// assets): the app's Markdown editor sending every batch to the native
// document, and a bare CodeMirror with the same language and no listener.
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { defaultHighlightStyle, forceParsing, syntaxHighlighting } from '@codemirror/language';
import { StateEffect } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { loadDocText } from '../../frontend/src/lib/editor/documentLoad.ts';
import { createMarkdownEditor } from '../../frontend/src/lib/editor/markdownEditor.ts';
import { setSyntaxDim } from '../../frontend/src/lib/editor/switches.ts';

type Invoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

/**
 * The app's editor, set up as the app shows a note: syntax dimming on, each
 * batch sent after the one before. `settled` waits for every batch sent.
 */
export function mountApp(
  parent: HTMLElement,
  text: string,
  path: string,
  invoke: Invoke,
): { view: EditorView; settled: () => Promise<unknown> } {
  let pending: Promise<unknown> = Promise.resolve();
  const view = createMarkdownEditor({
    parent,
    onEdits: (edits) => {
      pending = pending.then(() => invoke('doc_edit', { path, edits }));
    },
    saveImage: () => Promise.reject(new Error('no images here')),
  });
  setSyntaxDim(view, true);
  loadDocText(view, text);
  view.dispatch({ effects: StateEffect.appendConfig.of(fillHost) });
  return { view, settled: () => pending };
}

// Each editor is as tall as its host and scrolls inside it, as the app's
// pane does: left to grow with its text, an editor shows only its first
// lines, and keys typed in the middle of the note land out of sight, where
// nothing is drawn or parsed for them.
const fillHost = EditorView.theme({ '&': { height: '100%' } });

export function mountBare(parent: HTMLElement, text: string): EditorView {
  return new EditorView({
    parent,
    doc: text,
    extensions: [markdown({ base: markdownLanguage }), syntaxHighlighting(defaultHighlightStyle, { fallback: true }), fillHost],
  });
}

/** Whether the cursor's line is inside the editor's scrolled view. */
export function cursorInView(view: EditorView): boolean {
  const at = view.coordsAtPos(view.state.selection.main.head);
  const box = view.scrollDOM.getBoundingClientRect();
  return at !== null && at.top >= box.top && at.bottom <= box.bottom;
}

/** Parses up to the end of the visible text at once, so typing never races the background parser. */
export function parseVisible(view: EditorView): void {
  forceParsing(view, view.viewport.to, 5000);
}

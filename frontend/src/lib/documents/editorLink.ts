// The documents' and workspace's view of the editor pane's CodeMirror view.

import { redo, undo } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { codePointCount } from '../editor/codePointCount.ts';
import { loadDocText } from '../editor/documentLoad.ts';
import { insertImageLink } from '../editor/navigation.ts';
import type { EditorCommands } from '../workspace/workspaceStore.svelte.ts';
import type { EditorLink } from './documentStore.svelte.ts';

export function editorLink(view: EditorView): EditorLink & EditorCommands {
  return {
    text: () => view.state.doc.toString(),
    lines: () => view.state.doc.iterLines(),
    codePoints: () => view.state.field(codePointCount),
    load: (text) => loadDocText(view, text),
    undo: () => void undo(view),
    redo: () => void redo(view),
    insertImageLink: (rel) => insertImageLink(view, rel),
  };
}

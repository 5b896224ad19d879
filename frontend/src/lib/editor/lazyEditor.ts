// The editor pane with CodeMirror and what drives its view: a chunk of its
// own, loaded once the first frame is drawn, while the first note opens.
export { default as EditorPane } from './EditorPane.svelte';
export { editorLink } from '../documents/editorLink.ts';
export { scrollEditorToLine } from './navigation.ts';

export type EditorParts = typeof import('./lazyEditor.ts');

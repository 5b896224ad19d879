import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { ChangeSet, EditorState, type Extension, type Transaction } from '@codemirror/state';
import {
  crosshairCursor,
  drawSelection,
  dropCursor,
  EditorView,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
  rectangularSelection,
} from '@codemirror/view';
import { registerStateFactory } from './documentLoad.ts';
import type { Edit } from '../ipc/commands.ts';
import { ipcClient } from '../ipc/client.ts';
import { codePointCount } from './codePointCount.ts';
import { cursorPlaced } from './imageBlock.ts';
import { editsFromChanges } from './editBatch.ts';
import { formatKeymap } from './formatCommands.ts';
import { editorHighlightStyle } from './highlightStyle.ts';
import { listEditing } from './listExit.ts';
import { typewriterScroll } from './navigation.ts';
import { pasteHandler, type ReadClipboardImage, type SaveImage } from './pasteHandler.ts';
import { platform } from '../ipc/platform.ts';
import { newSwitchCompartments, registerSwitches, switchContent, type SwitchCompartments, type SwitchName } from './switches.ts';

export interface MarkdownEditorOptions {
  parent: Element;
  /** One batch per update that changed the text, sent before the editor applies it (loads never report one). */
  onEdits: (edits: Edit[]) => void;
  /** The text of line 1, right after each batch. */
  onTitle?: (line1: string) => void;
  /** Line and column (both from 1, the column in UTF-16 units) of the main selection's head. */
  onCursor?: (line: number, column: number) => void;
  /** The main selection's text and range, whenever it is set and not empty. */
  onSelection?: (text: string, from: number, to: number) => void;
  getSmartPasteCode?: () => boolean;
  /** Stores a pasted image; the `image_save` command unless given. */
  saveImage?: SaveImage;
  /** Reads the clipboard's image when a paste carries no text; the native clipboard unless given. */
  readClipboardImage?: ReadClipboardImage;
  onImagePaste?: () => void;
  onToast?: (message: string) => void;
}

/** Line and column (both from 1; the column in UTF-16 units) of the main selection's head. */
export function cursorPosition(state: EditorState): [line: number, column: number] {
  const { head } = state.selection.main;
  const line = state.doc.lineAt(head);
  return [line.number, head - line.from + 1];
}

/**
 * Reports each update: its batch leaves before the editor parses and redraws
 * (from the view's dispatch), so the engine's answer can reach the page in
 * time for the frame that shows the typed text; an update applied without a
 * dispatch is reported by the listener. The rest follows the update.
 */
function reporting(options: MarkdownEditorOptions): {
  dispatch: (trs: readonly Transaction[], view: EditorView) => void;
  listener: Extension;
} {
  const { onEdits, onTitle, onCursor, onSelection } = options;
  let sent: Transaction | null = null;
  const batch = (changes: ChangeSet) => onEdits(editsFromChanges(changes));
  return {
    dispatch(trs, view) {
      // Transactions that do not follow the shown state are refused by update().
      if (trs[0]?.startState === view.state && trs.some((tr) => tr.docChanged)) {
        batch(trs.reduce((all, tr) => all.compose(tr.changes), ChangeSet.empty(view.state.doc.length)));
        sent = trs[0];
      }
      try {
        view.update(trs);
      } finally {
        sent = null;
      }
    },
    listener: EditorView.updateListener.of((update) => {
      const { state } = update;
      if (update.selectionSet) {
        const { main } = state.selection;
        if (onCursor) onCursor(...cursorPosition(state));
        if (onSelection && !main.empty) onSelection(state.sliceDoc(main.from, main.to), main.from, main.to);
      }
      if (!update.docChanged) return;
      if (update.transactions[0] !== sent) batch(update.changes);
      onTitle?.(state.doc.line(1).text);
    }),
  };
}

// The editor's extensions with the four switch compartments at their places;
// the rest is built once per editor and shared by every state it installs.
// The order matters for event handlers: earlier extensions see an event first.
function extensionBuilder(
  options: MarkdownEditorOptions & { saveImage: SaveImage },
  compartments: SwitchCompartments,
  listener: Extension,
): (content: (name: SwitchName) => Extension) => Extension[] {
  const gutter = [lineNumbers(), highlightActiveLineGutter()];
  const spellcheckOff = EditorView.contentAttributes.of({ spellcheck: 'false' });
  const editing = [
    highlightSpecialChars(),
    history(),
    drawSelection(),
    dropCursor(),
    rectangularSelection(),
    crosshairCursor(),
    indentOnInput(),
    syntaxHighlighting(editorHighlightStyle, { fallback: true }),
    bracketMatching(),
    markdown({ base: markdownLanguage, addKeymap: false }),
    listEditing,
    pasteHandler(options),
    typewriterScroll,
    keymap.of(formatKeymap),
    keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
    codePointCount,
    cursorPlaced,
    listener,
  ];
  return (content) => {
    const part = (name: SwitchName) => compartments[name].of(content(name));
    return [gutter, part('focus'), part('wrap'), spellcheckOff, part('syntaxDim'), part('readOnly'), editing];
  };
}

/** The Markdown source editor, built inside `options.parent`. */
export function createMarkdownEditor(options: MarkdownEditorOptions): EditorView {
  const compartments = newSwitchCompartments();
  const saveImage = options.saveImage ?? ((data: string, mime: string) => ipcClient.imageSave(data, mime));
  const readClipboardImage = options.readClipboardImage ?? (() => platform.clipboardImage());
  const report = reporting(options);
  const extensions = extensionBuilder({ ...options, saveImage, readClipboardImage }, compartments, report.listener);
  const view = new EditorView({
    parent: options.parent,
    state: EditorState.create({ extensions: extensions((name) => switchContent(name, compartments[name])) }),
    dispatchTransactions: report.dispatch,
  });
  registerSwitches(view, compartments);
  registerStateFactory(view, (text) =>
    EditorState.create({
      doc: text,
      extensions: extensions((name) => switchContent(name, compartments[name], view.state)),
    }),
  );
  return view;
}

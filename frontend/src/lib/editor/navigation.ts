import { EditorView } from '@codemirror/view';
import { cursorPlaced, imageBlockInsert } from './imageBlock.ts';

function clampLine(view: EditorView, line: number): number {
  const n = Number.isFinite(line) ? Math.trunc(line) : 1;
  return Math.min(Math.max(n, 1), view.state.doc.lines);
}

/** How far the document's top sits below the scroller's content top (the scroller's padding). */
function documentOffset(view: EditorView): number {
  const scroller = view.scrollDOM;
  return view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

function scrollBehavior(): ScrollBehavior {
  return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ? 'auto' : 'smooth';
}

/** Cursor to the start of `line` (clamped to the text), scrolled into view, editor focused. */
export function jumpToLine(view: EditorView, line: number): void {
  const pos = view.state.doc.line(clampLine(view, line)).from;
  view.dispatch({ selection: { anchor: pos }, effects: EditorView.scrollIntoView(pos, { y: 'center' }) });
  view.focus();
}

/** Scrolls `line` (clamped) to one third of the visible height from the top; the cursor stays. */
export function scrollEditorToLine(view: EditorView, line: number): void {
  const pos = view.state.doc.line(clampLine(view, line)).from;
  // The editor's own scroll measures the lines it draws on the way and lands
  // exactly; a smooth scroll of the page is cut short as those lines take
  // their real height, far from a line deep in a long note.
  view.dispatch({ effects: EditorView.scrollIntoView(pos, { y: 'start', yMargin: view.scrollDOM.clientHeight / 3 }) });
}

/**
 * A link to a stored image (dropped images) as a block of its own at the
 * cursor, or at the end of a note just opened; nothing selected is replaced.
 */
export function insertImageLink(view: EditorView, rel: string): void {
  view.focus();
  const { state } = view;
  const { from, to, insert, cursor } = imageBlockInsert(state.doc, state.selection.main.head, `![图片](${rel})`, !state.field(cursorPlaced, false));
  view.dispatch({ changes: { from, to, insert }, selection: { anchor: cursor }, userEvent: 'input', scrollIntoView: true });
}

const typewriterKey = {};

/**
 * Keeps the line being typed out of the bottom of the window: once it passes
 * 0.72 of the visible height the text scrolls so it sits at one third.
 * Measured in the view's own measure cycle, so typing adds no layout pass.
 */
export const typewriterScroll = EditorView.updateListener.of((update) => {
  if (!update.docChanged) return;
  const view = update.view;
  view.requestMeasure({
    key: typewriterKey,
    read: () => {
      const scroller = view.scrollDOM;
      const height = scroller.clientHeight;
      const offset = documentOffset(view);
      const block = view.lineBlockAt(view.state.selection.main.head);
      if (block.bottom + offset - scroller.scrollTop <= 0.72 * height) return null;
      return Math.max(0, block.top + offset - height / 3);
    },
    write: (top) => {
      if (top !== null) view.scrollDOM.scrollTo({ top, behavior: scrollBehavior() });
    },
  });
});

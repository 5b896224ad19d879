import { EditorSelection } from '@codemirror/state';
import type { KeyBinding } from '@codemirror/view';
import type { EditorView } from '@codemirror/view';
import { delimiterRun, layerText, layerWidth, matchLayers, toggleLayer, type InlineMark } from './inlineMarks.ts';

// Every command works on the main selection and makes exactly one change, so
// each is one edit batch and one undo step. On a read-only text they do
// nothing but still count as handled, so the key never falls through.

export type FormatCommand = (view: EditorView) => boolean;

function writable(view: EditorView): boolean {
  return !view.state.readOnly;
}

/**
 * Switches `mark` on the selection, composing with the marks already around
 * it (inside the selection's ends or just outside them): italic on bold gives
 * bold italic, and each mark comes off alone. The text between the marks ends
 * up selected.
 */
export function toggleInlineMark(view: EditorView, mark: InlineMark): boolean {
  if (!writable(view)) return true;
  const { state } = view;
  const { from, to } = state.selection.main;
  const slice = (a: number, b: number) => state.sliceDoc(a, b);
  // Marks selected with the text count when they close around it exactly.
  let start = from;
  let end = to;
  const lead = delimiterRun(slice, from, 1, to);
  const trail = delimiterRun(slice, to, -1, from);
  if (lead && trail && lead.length + trail.length < to - from) {
    const width = layerWidth(matchLayers(lead, trail));
    if (width === lead.length && width === trail.length) {
      start = from + width;
      end = to - width;
    }
  }
  const layers = matchLayers(delimiterRun(slice, start, -1, 0), delimiterRun(slice, end, 1, state.doc.length));
  const width = layerWidth(layers);
  const { left, right } = layerText(toggleLayer(layers, mark));
  const anchor = start - width + left.length;
  view.dispatch({
    changes:
      start === end
        ? { from: start - width, to: end + width, insert: left + right }
        : [
            { from: start - width, to: start, insert: left },
            { from: end, to: end + width, insert: right },
          ],
    selection: EditorSelection.single(anchor, anchor + end - start),
    userEvent: 'input.format',
  });
  return true;
}

export const toggleBold: FormatCommand = (view) => toggleInlineMark(view, '**');
export const toggleItalic: FormatCommand = (view) => toggleInlineMark(view, '*');
export const toggleStrike: FormatCommand = (view) => toggleInlineMark(view, '~~');
export const toggleInlineCode: FormatCommand = (view) => toggleInlineMark(view, '`');

const isBlank = (line: string) => line.trim() === '';

/**
 * Rewrites each line the selection touches with `rewrite` (which changes a
 * line only at its start). With `spaced`, the block gets a blank line on each
 * side where its neighbour is not blank already. The span from the line
 * before to the line after is replaced in one change; the selection keeps its
 * place in its lines.
 */
function rewriteLines(view: EditorView, spaced: boolean, rewrite: (line: string) => string): void {
  const { state } = view;
  const { doc } = state;
  const sel = state.selection.main;
  const first = doc.lineAt(sel.from);
  const last = doc.lineAt(sel.to);
  const prev = first.number > 1 ? doc.line(first.number - 1) : null;
  const next = last.number < doc.lines ? doc.line(last.number + 1) : null;
  const before = spaced && prev && !isBlank(prev.text) ? '\n' : '';
  const after = spaced && next && !isBlank(next.text) ? '\n' : '';
  const head = prev ? prev.text + '\n' + before : '';
  const spanFrom = prev ? prev.from : first.from;

  // Each line's old start and text, and where its new text starts.
  const rows: { from: number; old: string; text: string; at: number }[] = [];
  for (let n = first.number, at = spanFrom + head.length; n <= last.number; n++) {
    const line = doc.line(n);
    const text = rewrite(line.text);
    rows.push({ from: line.from, old: line.text, text, at });
    at += text.length + 1;
  }
  const insert = head + rows.map((r) => r.text).join('\n') + after + (next ? '\n' + next.text : '');

  // A position stays in its line, shifted by what was added or removed at the
  // line's start; a range that began at a line start still does, so whole
  // selected lines stay selected.
  const map = (pos: number) => {
    const row = rows[doc.lineAt(pos).number - first.number]!;
    if (pos === row.from && pos === sel.from && !sel.empty) return row.at;
    const col = pos - row.from + row.text.length - row.old.length;
    return row.at + Math.min(Math.max(col, 0), row.text.length);
  };
  view.dispatch({
    changes: { from: spanFrom, to: next ? next.to : last.to, insert },
    selection: EditorSelection.single(map(sel.anchor), map(sel.head)),
    userEvent: 'input.format',
  });
}

const HEADING = /^(#{1,3})\s/;

/** Cycles the selected lines through heading levels 1, 2, 3 and back to plain text. */
export const toggleHeading: FormatCommand = (view) => {
  if (!writable(view)) return true;
  const lines = selectedLines(view);
  const spaced = lines.some((line) => !isBlank(line) && !HEADING.test(line));
  rewriteLines(view, spaced, (line) => {
    const level = HEADING.exec(line)?.[1]?.length ?? 0;
    if (level === 0) return '# ' + line;
    if (level < 3) return '#' + line;
    return line.slice(4);
  });
  return true;
};

function selectedLines(view: EditorView): string[] {
  const { doc, selection } = view.state;
  const out: string[] = [];
  const last = doc.lineAt(selection.main.to).number;
  for (let n = doc.lineAt(selection.main.from).number; n <= last; n++) out.push(doc.line(n).text);
  return out;
}

/** Puts `prefix` in front of the selected lines, or takes it away when every line has it. */
export function toggleLinePrefix(view: EditorView, prefix: string): boolean {
  if (!writable(view)) return true;
  const all = selectedLines(view).every((line) => line.startsWith(prefix) || isBlank(line));
  rewriteLines(view, !all, (line) => {
    if (line.startsWith(prefix)) return line.slice(prefix.length);
    return all ? line : prefix + line;
  });
  return true;
}

export const toggleBulletList: FormatCommand = (view) => toggleLinePrefix(view, '- ');
export const toggleTaskList: FormatCommand = (view) => toggleLinePrefix(view, '- [ ] ');
export const toggleQuote: FormatCommand = (view) => toggleLinePrefix(view, '> ');

const NUMBER_MARK = /^\d+\.\s/;

/** Numbers the selected lines 1, 2, 3…, or takes the numbers away when every line has one. */
export const toggleOrderedList: FormatCommand = (view) => {
  if (!writable(view)) return true;
  const all = selectedLines(view).every((line) => NUMBER_MARK.test(line) || isBlank(line));
  let n = 0;
  rewriteLines(view, !all, (line) => {
    if (all) return line.replace(NUMBER_MARK, '');
    return NUMBER_MARK.test(line) || isBlank(line) ? line : `${++n}. ${line}`;
  });
  return true;
};

const LINK_TEXT = '链接文本';

/** A link around the selection, or a link with placeholder text selected for typing. */
export const insertLink: FormatCommand = (view) => {
  if (!writable(view)) return true;
  const { from, to } = view.state.selection.main;
  const s = view.state.sliceDoc(from, to);
  const insert = `[${s || LINK_TEXT}](url)`;
  view.dispatch({
    changes: { from, to, insert },
    selection: s ? EditorSelection.single(from, from + insert.length) : EditorSelection.single(from + 1, from + 1 + LINK_TEXT.length),
    userEvent: 'input.format',
  });
  return true;
};

const IMAGE_ALT = '图片描述';

/** An image link template at the selection start, its description selected. */
export const insertImage: FormatCommand = (view) => {
  if (!writable(view)) return true;
  const { from } = view.state.selection.main;
  view.dispatch({
    changes: { from, insert: `![${IMAGE_ALT}](image.png)` },
    selection: EditorSelection.single(from + 2, from + 2 + IMAGE_ALT.length),
    userEvent: 'input.format',
  });
  return true;
};

/** Inserts `snippet` at the selection start as a block of its own, a blank line before it. */
export function insertBlockSnippet(view: EditorView, snippet: string): boolean {
  if (!writable(view)) return true;
  const { state } = view;
  const p = state.selection.main.from;
  const charBefore = p > 0 ? state.sliceDoc(p - 1, p) : '';
  const charAt = state.sliceDoc(p, p + 1);
  const insert =
    (charBefore && charBefore !== '\n' ? '\n' : '') + '\n' + snippet + '\n' + (charAt && charAt !== '\n' ? '\n' : '');
  view.dispatch({
    changes: { from: p, insert },
    selection: EditorSelection.cursor(p + insert.length),
    userEvent: 'input.format',
    scrollIntoView: true,
  });
  return true;
}

export const insertCodeBlock: FormatCommand = (view) => insertBlockSnippet(view, '```\ncode\n```');
export const insertTable: FormatCommand = (view) =>
  insertBlockSnippet(view, '| 列一 | 列二 |\n| --- | --- |\n| 内容 | 内容 |');
export const insertRule: FormatCommand = (view) => insertBlockSnippet(view, '---');

/** The editor's own keys, placed before the standard keymap. */
export const formatKeymap: KeyBinding[] = [
  { key: 'Mod-b', run: toggleBold, preventDefault: true },
  { key: 'Mod-i', run: toggleItalic, preventDefault: true },
  { key: 'Mod-Shift-k', run: insertLink, preventDefault: true },
];

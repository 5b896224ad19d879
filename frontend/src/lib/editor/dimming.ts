import { syntaxTree } from '@codemirror/language';
import type { Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';

// Both dimmings decorate the visible ranges only and are rebuilt only when
// what they depend on changed, so a long note costs no more than a short one.

/** A plugin holding the decorations `build` makes, rebuilt on the updates `stale` picks. */
function decorationPlugin(build: (view: EditorView) => DecorationSet, stale: (u: ViewUpdate) => boolean) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(u: ViewUpdate) {
        if (stale(u)) this.decorations = build(u.view);
      }
    },
    { decorations: (p) => p.decorations },
  );
}

const lineNear = Decoration.line({ class: 'cm-lineNear' });
const lineDim = Decoration.line({ class: 'cm-lineDim' });

function focusDecorations(view: EditorView): DecorationSet {
  const { doc } = view.state;
  const cursorLine = doc.lineAt(view.state.selection.main.head).number;
  const ranges: Range<Decoration>[] = [];
  let lastLine = 0;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = doc.lineAt(pos);
      if (line.number > lastLine) {
        const d = Math.abs(line.number - cursorLine);
        if (d === 1) ranges.push(lineNear.range(line.from));
        else if (d >= 2) ranges.push(lineDim.range(line.from));
        lastLine = line.number;
      }
      pos = line.to + 1;
    }
  }
  return Decoration.set(ranges);
}

/** Dims every visible line but the cursor's: its neighbours a little, the rest more. */
export const focusDimming = [
  decorationPlugin(focusDecorations, (u) => u.docChanged || u.selectionSet || u.viewportChanged),
  EditorView.baseTheme({
    '.cm-line': { transition: 'opacity 0.25s ease' },
    '.cm-lineNear': { opacity: '0.65' },
    '.cm-lineDim': { opacity: '0.3' },
  }),
];

const SYNTAX_MARKS = new Set([
  'HeaderMark',
  'ListMark',
  'QuoteMark',
  'EmphasisMark',
  'CodeMark',
  'LinkMark',
  'HorizontalRule',
]);
const syntaxDimMark = Decoration.mark({ class: 'cm-syntaxDim' });

function syntaxDecorations(view: EditorView): DecorationSet {
  const { state } = view;
  const { doc } = state;
  const headLine = doc.lineAt(state.selection.main.head).number;
  const tree = syntaxTree(state);
  const ranges: Range<Decoration>[] = [];
  for (const visible of view.visibleRanges) {
    tree.iterate({
      from: visible.from,
      to: visible.to,
      enter(node) {
        if (!SYNTAX_MARKS.has(node.name)) return;
        const from = Math.max(node.from, visible.from);
        const to = Math.min(node.to, visible.to);
        // Cut per line, so the line being edited keeps its marks in full view.
        for (let pos = from; pos < to; ) {
          const line = doc.lineAt(pos);
          const end = Math.min(to, line.to);
          if (line.number !== headLine && end > pos) ranges.push(syntaxDimMark.range(pos, end));
          pos = line.to + 1;
        }
        return false;
      },
    });
  }
  return Decoration.set(ranges, true);
}

/** Fades the Markdown syntax marks everywhere but on the cursor's line. */
export const syntaxDimming = [
  // A tree that grew in the background also counts: the parser may not have
  // reached the visible lines at the first build.
  decorationPlugin(
    syntaxDecorations,
    (u) => u.docChanged || u.selectionSet || u.viewportChanged || syntaxTree(u.startState) !== syntaxTree(u.state),
  ),
  EditorView.baseTheme({
    '.cm-syntaxDim': { opacity: '0.2', transition: 'opacity 0.2s ease' },
  }),
];

import type { EditorState, StateEffect } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { docMatches, loadDocText } from './documentLoad.ts';

/**
 * One editor view showing one document at a time, with the editor state of
 * each document shown before kept by path, so its undo history and selection
 * come back when it is shown again, scrolled where it was left. Swapping
 * states sends no edit batch.
 */
const TOP_MARGIN = 1000;

export class DocumentStates {
  private readonly cache = new Map<string, EditorState>();
  private readonly scrolls = new Map<string, StateEffect<unknown>>();
  /** The path whose state the view shows: null for an untitled buffer, undefined before the first show. */
  private lastPath: string | null | undefined = undefined;
  /** The open tabs' paths as last told; null before that. */
  private open: Set<string> | null = null;

  constructor(private readonly view: EditorView) {}

  /** Shows the document `path` whose text the shell holds as `text`. */
  show(path: string | null, text: string): void {
    const { view } = this;
    if (path !== this.lastPath) {
      // A document whose tab closed while it was shown is not kept.
      if (this.lastPath != null && (this.open === null || this.open.has(this.lastPath))) {
        this.cache.set(this.lastPath, view.state);
        this.scrolls.set(this.lastPath, view.scrollSnapshot());
      }
      this.lastPath = path;
      const kept = path != null ? this.cache.get(path) : undefined;
      if (kept) {
        view.setState(kept);
        // The file changed while its tab was closed: its text wins over the kept state.
        if (docMatches(kept.doc, text)) this.scrollTo(this.scrolls.get(path!));
        else this.load(text);
      } else if (!docMatches(view.state.doc, text)) {
        this.load(text);
      }
      // Same text under a new path: the shown document was renamed or moved,
      // so its state and history simply go on under the new name.
    } else if (!docMatches(view.state.doc, text)) {
      loadDocText(view, text);
    }
    if (path != null) this.cache.set(path, view.state);
  }

  /** A document shown afresh starts at its top, not at the scroll offset of the one before. */
  private load(text: string): void {
    loadDocText(this.view, text);
    this.scrollTo(undefined);
  }

  private scrollTo(snapshot: StateEffect<unknown> | undefined): void {
    // To the very top: a margin wider than the scroller's padding, which
    // line 1 alone at the start would hide. (The view keeps its own scroll
    // anchor over a state swap, so setting the offset directly does not hold.)
    this.view.dispatch({ effects: snapshot ?? EditorView.scrollIntoView(0, { y: 'start', yMargin: TOP_MARGIN }) });
  }

  /** Forgets the kept states of documents that are no longer open; the shown one stays. */
  retainOnly(openPaths: Iterable<string>): void {
    const open = new Set(openPaths);
    this.open = open;
    for (const path of this.cache.keys()) {
      if (path !== this.lastPath && !open.has(path)) {
        this.cache.delete(path);
        this.scrolls.delete(path);
      }
    }
  }
}

// The open documents as one rune store: the current document, the tabs and
// the caches that make switching back instant. Saving is the save
// pipeline's (savePipeline.svelte.ts), naming the renames'
// (renames.svelte.ts). Native work for each document goes through its queue
// (documentQueues.ts), so edits, saves, renames, moves and closes of one
// document never overtake each other.

import type { Block, BlocksUpdated, Edit, OpenPayload } from '../ipc/commands.ts';
import { isArchived, type DocumentStatus, type SaveState } from '../frame/frame.ts';
import type { Timers } from '../frame/frameStore.svelte.ts';
import { DocumentQueues } from './documentQueues.ts';
import { countNoteChars, formatCount } from './documentText.ts';
import { fileNameOf, isUnder, movedPath } from './paths.ts';
import { Renames, type RenameNative, type RenamedDocuments } from './renames.svelte.ts';
import { SavePipeline, type SavedDocuments, type SaveNative } from './savePipeline.svelte.ts';

export interface Tab {
  path: string;
  /** The file name. */
  name: string;
  /** Edits not yet written to the file. */
  dirty: boolean;
}

/** What the store needs of the editor it feeds. */
export interface EditorLink {
  /** The editor's whole text. Read only when needed: never per keystroke. */
  text(): string;
  /** The text's lines, without building the whole text. */
  lines(): Iterable<string>;
  /** The text's code points, kept by the editor as it changes. */
  codePoints(): number;
  /** Puts a text into the editor without an edit batch and without undo history. */
  load(text: string): void;
}

/** How the preview's block list is made from an answer and patched by an event. */
export interface BlockOps<B> {
  fromOpen(blocks: readonly Block[]): B[];
  merge(shown: readonly B[], update: BlocksUpdated): B[];
}

export interface DocumentsNative extends SaveNative, RenameNative {
  /** Shared with any request for the same path still in flight. */
  docOpen(path: string): Promise<OpenPayload>;
  docEdit(path: string, edits: Edit[]): Promise<unknown>;
}

export interface DocumentsHost {
  showError(reason: unknown): void;
  clearError(): void;
  /** An edit batch went out (the typing indicator). */
  noteEditSent(): void;
  withOpenProgress<T>(work: () => Promise<T>): Promise<T>;
  /** The code-highlight styles of the first answer, installed once. */
  installStyles(cssDark: string, cssLight: string): void;
  /** Writes `quillnest-last`. */
  rememberLast(path: string): void;
  refreshVault(): void;
  /** A new note, opened: what takes the place of the last tab. */
  createNote(): Promise<void>;
  toast(text: string): void;
  /** Asks the user where to write a note whose folder is gone: a file path, or null. */
  pickSaveLocation(name: string): Promise<string | null>;
  /** The current text changed: another document is shown, or an edit batch went out. */
  textChanged(how: 'shown' | 'edited'): void;
  /** A closed tab's document is let go of and another one shown: the page may give back what it held. */
  releaseMemory(): void;
}

export type OpenOutcome = 'opened' | 'superseded' | 'failed';

export interface DocumentStoreOptions<B> {
  native: DocumentsNative;
  host: DocumentsHost;
  blocks: BlockOps<B>;
  timers: Timers;
  now?: () => number;
}

export class DocumentStore<B> implements DocumentStatus, SavedDocuments, RenamedDocuments {
  // What the status bar reads.
  path = $state<string | null>(null);
  root = $state('');
  typedWithoutDocument = $state(false);
  cursor = $state({ line: 1, col: 1 });
  chars = $state('0');

  /** The text handed to the editor; it changes only when another text must be shown. */
  editorText = $state('');
  shownBlocks = $state.raw<B[]>([]);
  tabs = $state<Tab[]>([]);
  /** Preview style id by document; a document without one uses the default. */
  styleChoice = $state<Record<string, string>>({});

  editor: EditorLink | null = null;
  readonly queues: DocumentQueues;
  readonly saves: SavePipeline;
  readonly renames: Renames;

  private readonly blocksCache = new Map<string, B[]>();
  private readonly textCache = new Map<string, string>();
  private openSeq = 0;
  private newestOpen: Promise<OpenOutcome> = Promise.resolve('opened');
  private stylesInstalled = false;

  private readonly native: DocumentsNative;
  private readonly host: DocumentsHost;
  private readonly ops: BlockOps<B>;

  constructor(options: DocumentStoreOptions<B>) {
    this.native = options.native;
    this.host = options.host;
    this.ops = options.blocks;
    const now = options.now ?? (() => Date.now());
    this.queues = new DocumentQueues(
      { docEdit: (p, e) => this.native.docEdit(p, e), docText: (p) => this.native.docText(p) },
      (p) => this.latestText(p),
    );
    this.saves = new SavePipeline({ docs: this, native: this.native, host: this.host, timers: options.timers, now });
    this.renames = new Renames({ docs: this, native: this.native, host: this.host, timers: options.timers, now });
  }

  get saveState(): SaveState {
    return this.saves.state;
  }

  get savedAt(): string {
    return this.saves.savedAt;
  }

  /** The current document lies in the workspace's archive: read-only. */
  get archived(): boolean {
    return isArchived(this.path, this.root);
  }

  /** The text of the current document (or of the untitled buffer). */
  currentText(): string {
    return this.editor ? this.editor.text() : this.editorText;
  }

  /** The status bar's count follows the current text: the editor keeps it per change. */
  countChars(): void {
    this.chars = formatCount(this.editor ? this.editor.codePoints() : countNoteChars(this.editorText));
  }

  currentLines(): Iterable<string> {
    return this.editor ? this.editor.lines() : this.editorText.split('\n');
  }

  /** The page's newest text of a document: the editor's for the current one. */
  latestText(path: string): string {
    return path === this.path ? this.currentText() : (this.textCache.get(path) ?? '');
  }

  hasTab(path: string): boolean {
    return this.tabs.some((t) => t.path === path);
  }

  tabPaths(): string[] {
    return this.tabs.map((t) => t.path);
  }

  keepText(path: string, text: string): void {
    this.textCache.set(path, text);
  }

  // ---- showing documents ----

  /**
   * With `silent`, a failure shows no banner (the caller has its own plan for
   * it); with `keepTyped`, the editor's text stays and becomes the document's
   * (the untitled note).
   */
  openDocument(path: string, options: { silent?: boolean; keepTyped?: boolean } = {}): Promise<OpenOutcome> {
    this.newestOpen = this.open(path, options);
    return this.newestOpen;
  }

  /** Resolves once no open request is on its way: the current document is then the one the user will see. */
  async opensSettled(): Promise<void> {
    for (let open = this.newestOpen; ; open = this.newestOpen) {
      await open;
      if (open === this.newestOpen) return;
    }
  }

  private async open(path: string, options: { silent?: boolean; keepTyped?: boolean }): Promise<OpenOutcome> {
    const seq = ++this.openSeq;
    // A tab that just closed keeps nothing: its text would stay here for good.
    if (this.path !== null && this.editor && this.hasTab(this.path)) this.textCache.set(this.path, this.editor.text());
    void this.saves.flushSave();

    const cachedBlocks = this.blocksCache.get(path);
    const cachedText = this.textCache.get(path);
    if (cachedBlocks && cachedText !== undefined) {
      this.show(path, cachedText, cachedBlocks);
      this.finishOpen(path);
      return 'opened';
    }
    // Only the preview shows a cached part early: the editor keeps the
    // current document's text until the answer says what to show.
    if (cachedBlocks) this.shownBlocks = cachedBlocks;

    let answer: OpenPayload;
    try {
      const request = () => this.native.docOpen(path);
      answer = await (cachedBlocks ? request() : this.host.withOpenProgress(request));
    } catch (e) {
      if (!options.silent) this.host.showError(e);
      return 'failed';
    }
    const key = answer.path;
    // Edits still on their way make the native text older than the cached one.
    const text = this.queues.busy(key) && this.textCache.has(key) ? this.textCache.get(key)! : answer.text;
    const blocks = this.ops.fromOpen(answer.blocks);
    if (seq !== this.openSeq) {
      this.blocksCache.set(key, blocks);
      if (text !== '') this.textCache.set(key, text);
      return 'superseded';
    }
    if (!this.stylesInstalled) {
      this.host.installStyles(answer.cssDark, answer.cssLight);
      this.stylesInstalled = true;
    }
    const shown = options.keepTyped ? this.currentText() : text;
    this.blocksCache.set(key, blocks);
    this.textCache.set(key, shown);
    this.show(key, shown, blocks);
    this.finishOpen(path);
    return 'opened';
  }

  private show(path: string, text: string, blocks: B[]): void {
    // Typing after the open began still waits for its timer, which the open ends.
    const left = this.path;
    if (left !== null && left !== path && this.saves.timerRunning) this.saves.saveLeft(left);
    this.path = path;
    this.editorText = text;
    this.shownBlocks = blocks;
    this.chars = formatCount(countNoteChars(text));
    this.typedWithoutDocument = false;
    if (!this.tabs.some((t) => t.path === path)) {
      this.tabs.push({ path, name: fileNameOf(path), dirty: this.saves.isDirty(path) });
    }
    this.host.textChanged('shown');
  }

  private finishOpen(requested: string): void {
    this.host.clearError();
    this.host.rememberLast(requested);
    this.saves.documentShown();
  }

  /** `quillnest://blocks-updated`: patches the shown list, or the cache of a document shown before. */
  blocksUpdated(update: BlocksUpdated): void {
    if (update.path === this.path) {
      this.shownBlocks = this.ops.merge(this.shownBlocks, update);
      this.blocksCache.set(update.path, this.shownBlocks);
      return;
    }
    const cached = this.blocksCache.get(update.path);
    if (cached) this.blocksCache.set(update.path, this.ops.merge(cached, update));
  }

  // ---- editing ----

  /**
   * One edit batch of the editor, which applies it right after sending it:
   * what reads the editor's text waits until then (a microtask, before the
   * page draws).
   */
  edited(edits: Edit[]): void {
    const path = this.path;
    queueMicrotask(() => {
      this.countChars();
      if (path !== null) return;
      this.typedWithoutDocument = this.currentText() !== '';
      void this.renames.startUntitledNote();
    });
    if (path === null || this.renames.creating || this.archived) return;
    this.send(path, edits);
    this.host.textChanged('edited');
  }

  send(path: string, edits: Edit[]): void {
    this.host.noteEditSent();
    this.queues.edit(path, edits).catch((e: unknown) => this.host.showError(e));
    this.saves.edited(path);
  }

  setDirty(path: string, dirty: boolean): void {
    const tab = this.tabs.find((t) => t.path === path);
    if (tab && tab.dirty !== dirty) tab.dirty = dirty;
  }

  /**
   * Before the window goes: every note typed into has its file and the name
   * its heading gives it, and what was typed is written (the current
   * document flushed, every other one with unsaved edits saved).
   */
  async beforeWindowGoes(): Promise<void> {
    await this.renames.settleNames();
    await this.saves.flushAll();
  }

  /** The other program's text of a document replaces the page's. */
  takeOutsideText(answer: OpenPayload): void {
    const key = answer.path;
    const blocks = this.ops.fromOpen(answer.blocks);
    this.blocksCache.set(key, blocks);
    this.textCache.set(key, answer.text);
    if (key !== this.path) return;
    this.show(key, answer.text, blocks);
    // The same shown text as before would not reach the editor by itself.
    if (this.editor && this.editor.text() !== answer.text) this.editor.load(answer.text);
  }

  // ---- moves and closing ----

  /**
   * Runs a rename or move of a note or a folder in the turn of every
   * document it touches, so that their queued edits and saves reach the
   * native side first and later work goes to the new paths. The tabs, the
   * caches and the current document follow the answer at once.
   */
  async relocate(
    path: string,
    folder: boolean,
    move: (path: string) => Promise<string>,
  ): Promise<{ from: string; to: string }> {
    return this.queues.run(
      path,
      async (from) => {
        const to = await move(from);
        if (to !== from) {
          this.queues.rekey(from, to, folder);
          this.rekeyTabs(from, to, folder);
        }
        return { from, to };
      },
      { folder },
    );
  }

  /** Tabs, caches and the current path follow a note (or everything under a folder) to its new place. */
  rekeyTabs(from: string, to: string, folder: boolean): void {
    const hit = (p: string) => (folder ? isUnder(p, from) : p === from);
    for (const key of new Set([...this.blocksCache.keys(), ...this.textCache.keys(), ...this.saves.paths()])) {
      if (hit(key)) this.rekeyCaches(key, movedPath(key, from, to));
    }
    for (const tab of this.tabs) {
      if (!hit(tab.path)) continue;
      tab.path = movedPath(tab.path, from, to);
      tab.name = fileNameOf(tab.path);
    }
    if (this.path !== null && hit(this.path)) {
      // The editor keeps its state under the new name only when it is handed its own text.
      this.editorText = this.currentText();
      this.path = movedPath(this.path, from, to);
    }
  }

  rekeyCaches(from: string, to: string): void {
    for (const map of [this.blocksCache, this.textCache] as Map<string, unknown>[]) {
      if (map.has(from)) {
        map.set(to, map.get(from));
        map.delete(from);
      }
    }
    this.saves.rekey(from, to);
    if (from in this.styleChoice) {
      this.styleChoice[to] = this.styleChoice[from]!;
      delete this.styleChoice[from];
    }
  }

  /** Forgets a document whose file is gone or whose tab closed. Answers the index its tab had, or -1. */
  dropDocument(path: string): number {
    for (const map of [this.blocksCache, this.textCache] as Map<string, unknown>[]) map.delete(path);
    this.saves.forget(path);
    delete this.styleChoice[path];
    const index = this.tabs.findIndex((t) => t.path === path);
    if (index >= 0) this.tabs.splice(index, 1);
    return index;
  }

  async closeTab(path: string): Promise<void> {
    if (!this.tabs.some((t) => t.path === path)) return;
    const wasCurrent = path === this.path;
    if (wasCurrent) await this.saves.flushSave();
    let closed: string;
    try {
      // In the document's turn: after its running save; a tab whose edits
      // are still not on disk (its save failed) is written once more and
      // stays open when that fails too.
      closed = await this.queues.run(
        path,
        async (p) => {
          if (this.saves.isDirty(p)) await this.saves.writeInTurn(p);
          await this.native.docClose(p);
          return p;
        },
        { syncFirst: true },
      );
    } catch (e) {
      this.saves.saveFailed(path, e);
      return;
    }
    this.queues.forget(closed);
    const index = this.dropDocument(closed);
    if (wasCurrent) await this.openNeighbourTab(index);
    this.host.releaseMemory();
  }

  /** Opens the tab that took the place of a removed one, or a new note when none is left. */
  async openNeighbourTab(index: number): Promise<void> {
    if (this.tabs.length === 0) {
      this.clearCurrent();
      await this.host.createNote();
      return;
    }
    const next = this.tabs[Math.min(Math.max(index, 0), this.tabs.length - 1)]!;
    await this.openDocument(next.path);
  }

  /** No document is current any more (its file is gone). */
  clearCurrent(): void {
    this.saves.documentShown();
    this.path = null;
    this.editorText = '';
    this.shownBlocks = [];
    this.chars = '0';
    this.host.textChanged('shown');
  }

  dispose(): void {
    this.saves.dispose();
    this.renames.dispose();
  }
}

// The open documents as one rune store: the current document, the tabs,
// the caches that make switching back instant, the save pipeline and the
// renames that follow a note's title. Native work for each document goes
// through its queue (documentQueues.ts), so edits, saves, renames, moves
// and closes of one document never overtake each other.

import type { Block, BlocksUpdated, Edit, OpenPayload } from '../ipc/commands.ts';
import { isArchived, isOutsideWorkspace, type DocumentStatus, type SaveState } from '../frame/frame.ts';
import type { Timers } from '../frame/frameStore.svelte.ts';
import { DocumentQueues } from './documentQueues.ts';
import { clockTime, countNoteChars, formatCount, levelOneTitle } from './documentText.ts';
import { fileNameOf, isUnder, movedPath, noteName } from './paths.ts';

export const SAVE_DELAY_MS = 800;
export const AUTO_RENAME_DELAY_MS = 800;
export const UNTITLED_RETRY_MS = 5000;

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

export interface DocumentsNative {
  /** Shared with any request for the same path still in flight. */
  docOpen(path: string): Promise<OpenPayload>;
  /** A request of its own: the native text as it stands now. */
  docText(path: string): Promise<OpenPayload>;
  docEdit(path: string, edits: Edit[]): Promise<unknown>;
  docSave(path: string): Promise<unknown>;
  docClose(path: string): Promise<unknown>;
  /** The page's text of a document whose file changed outside, written beside it; answers the copy's path. */
  docSaveBeside(path: string): Promise<string>;
  noteCreate(name: string | null): Promise<string>;
  noteRename(path: string, name: string): Promise<string>;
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
  /** The current text changed: another document is shown, or an edit batch went out. */
  textChanged(how: 'shown' | 'edited'): void;
}

export type OpenOutcome = 'opened' | 'superseded' | 'failed';

/** A hand rename of a note outside the workspace, which the vault does not rename. */
export const OUTSIDE_RENAME = '仅工作空间内的文档可改名';

/** The native save's text when another program changed the file since it was read or written. */
export const CHANGED_OUTSIDE = '文件已在外部修改';

/** A document whose save found its file changed outside: it waits for the user's choice. */
export interface OutsideChange {
  path: string;
  name: string;
  /** A choice is being carried out. */
  busy: boolean;
}

export interface DocumentStoreOptions<B> {
  native: DocumentsNative;
  host: DocumentsHost;
  blocks: BlockOps<B>;
  timers: Timers;
  now?: () => number;
}

export class DocumentStore<B> implements DocumentStatus {
  // What the status bar reads.
  path = $state<string | null>(null);
  root = $state('');
  saveState = $state<SaveState>('saved');
  savedAt = $state('');
  typedWithoutDocument = $state(false);
  cursor = $state({ line: 1, col: 1 });
  chars = $state('0');

  /** The text handed to the editor; it changes only when another text must be shown. */
  editorText = $state('');
  shownBlocks = $state.raw<B[]>([]);
  tabs = $state<Tab[]>([]);
  /** Preview style id by document; a document without one uses the default. */
  styleChoice = $state<Record<string, string>>({});
  /** The status bar's rename field: its text while it is open. */
  renameField = $state<string | null>(null);
  outsideChange = $state<OutsideChange | null>(null);

  editor: EditorLink | null = null;
  readonly queues: DocumentQueues;

  private readonly blocksCache = new Map<string, B[]>();
  private readonly textCache = new Map<string, string>();
  /** Batches sent per document, and how many of them the last completed save held. */
  private readonly editCount = new Map<string, number>();
  private readonly savedCount = new Map<string, number>();
  private openSeq = 0;
  private newestOpen: Promise<OpenOutcome> = Promise.resolve('opened');
  private editSeq = 0;
  private stylesInstalled = false;
  private saveTimer: number | null = null;
  private creatingUntitled = false;
  private lastUntitledFailure = -Infinity;
  private autoRenameTimer: number | null = null;
  private autoRenaming = false;
  private lastAutoRename: { path: string; name: string } | null = null;

  private readonly native: DocumentsNative;
  private readonly host: DocumentsHost;
  private readonly ops: BlockOps<B>;
  private readonly timers: Timers;
  private readonly now: () => number;

  constructor(options: DocumentStoreOptions<B>) {
    this.native = options.native;
    this.host = options.host;
    this.ops = options.blocks;
    this.timers = options.timers;
    this.now = options.now ?? (() => Date.now());
    this.queues = new DocumentQueues(
      { docEdit: (p, e) => this.native.docEdit(p, e), docText: (p) => this.native.docText(p) },
      (p) => this.latestText(p),
    );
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
  private countChars(): void {
    this.chars = formatCount(this.editor ? this.editor.codePoints() : countNoteChars(this.editorText));
  }

  currentLines(): Iterable<string> {
    return this.editor ? this.editor.lines() : this.editorText.split('\n');
  }

  /** The page's newest text of a document: the editor's for the current one. */
  latestText(path: string): string {
    return path === this.path ? this.currentText() : (this.textCache.get(path) ?? '');
  }

  isDirty(path: string): boolean {
    return (this.editCount.get(path) ?? 0) > (this.savedCount.get(path) ?? 0);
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
    if (this.path !== null && this.editor) this.textCache.set(this.path, this.editor.text());
    void this.flushSave();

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
    if (left !== null && left !== path && this.saveTimer !== null) {
      void this.saveDocument(left).catch((e: unknown) => this.saveFailed(left, e));
    }
    this.path = path;
    this.editorText = text;
    this.shownBlocks = blocks;
    this.chars = formatCount(countNoteChars(text));
    this.typedWithoutDocument = false;
    if (!this.tabs.some((t) => t.path === path)) {
      this.tabs.push({ path, name: fileNameOf(path), dirty: this.isDirty(path) });
    }
    this.host.textChanged('shown');
  }

  private finishOpen(requested: string): void {
    this.host.clearError();
    this.host.rememberLast(requested);
    this.cancelPendingSave();
    this.editSeq++;
    this.saveState = 'saved';
    this.savedAt = '';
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

  // ---- editing and saving ----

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
      void this.startUntitledNote();
    });
    if (path === null || this.creatingUntitled || this.archived) return;
    this.send(path, edits);
    this.host.textChanged('edited');
  }

  private send(path: string, edits: Edit[]): void {
    this.host.noteEditSent();
    this.editCount.set(path, (this.editCount.get(path) ?? 0) + 1);
    this.setDirty(path, true);
    this.queues.edit(path, edits).catch((e: unknown) => this.host.showError(e));
    this.saveState = 'typing';
    this.editSeq++;
    this.scheduleSave();
  }

  private setDirty(path: string, dirty: boolean): void {
    const tab = this.tabs.find((t) => t.path === path);
    if (tab && tab.dirty !== dirty) tab.dirty = dirty;
  }

  scheduleSave(): void {
    this.cancelPendingSave();
    const n = this.editSeq;
    this.saveTimer = this.timers.setTimeout(() => {
      this.saveTimer = null;
      void this.saveNow(n);
    }, SAVE_DELAY_MS);
  }

  /** Drops a save that is waiting for its time (the file is about to go). */
  cancelPendingSave(): void {
    if (this.saveTimer !== null) this.timers.clearTimeout(this.saveTimer);
    this.saveTimer = null;
  }

  async saveNow(n: number): Promise<void> {
    const path = this.path;
    if (path === null || this.saveState === 'saved') return;
    this.saveState = 'saving';
    try {
      await this.saveDocument(path);
      if (this.editSeq !== n) return;
      this.countChars();
      this.savedAt = clockTime(new Date(this.now()));
      this.saveState = 'saved';
    } catch (e) {
      if (this.editSeq !== n) return;
      this.saveState = 'typing';
      this.saveFailed(path, e);
    }
  }

  /** A failed save: an outside change waits for the user's choice, anything else is shown. */
  private saveFailed(path: string, reason: unknown): void {
    if (String(reason) !== CHANGED_OUTSIDE) {
      this.host.showError(reason);
    } else if (this.outsideChange === null) {
      this.outsideChange = { path, name: fileNameOf(path), busy: false };
    }
  }

  /** The outside change: the other program's text replaces the page's, whose unsaved edits go. */
  async loadOutsideVersion(): Promise<void> {
    const change = this.outsideChange;
    if (change === null || change.busy) return;
    change.busy = true;
    try {
      const answer = await this.queues.run(change.path, async (p) => {
        await this.native.docClose(p);
        return this.native.docText(p);
      });
      const key = answer.path;
      this.savedCount.set(key, this.editCount.get(key) ?? 0);
      this.setDirty(key, false);
      const blocks = this.ops.fromOpen(answer.blocks);
      this.blocksCache.set(key, blocks);
      this.textCache.set(key, answer.text);
      if (key === this.path) {
        this.cancelPendingSave();
        this.editSeq++;
        this.show(key, answer.text, blocks);
        // The same shown text as before would not reach the editor by itself.
        if (this.editor && this.editor.text() !== answer.text) this.editor.load(answer.text);
        this.saveState = 'saved';
        this.savedAt = '';
      }
      this.host.toast('已载入外部版本');
    } catch (e) {
      this.host.showError(e);
    } finally {
      this.outsideChange = null;
    }
  }

  /** The outside change: the page's text goes to a new file beside the changed one, and the tab follows it. */
  async keepOwnVersion(): Promise<void> {
    const change = this.outsideChange;
    if (change === null || change.busy) return;
    change.busy = true;
    try {
      const { to, held } = await this.queues.run(
        change.path,
        async (from) => {
          const held = this.editCount.get(from) ?? 0;
          const to = await this.native.docSaveBeside(from);
          this.queues.rekey(from, to, false);
          this.rekeyTabs(from, to, false);
          return { to, held };
        },
        { syncFirst: true },
      );
      this.savedCount.set(to, Math.max(held, this.savedCount.get(to) ?? 0));
      if (!this.isDirty(to)) this.setDirty(to, false);
      if (to === this.path && !this.isDirty(to)) {
        this.cancelPendingSave();
        this.editSeq++;
        this.savedAt = clockTime(new Date(this.now()));
        this.saveState = 'saved';
      }
      this.host.refreshVault();
      this.host.toast(`已另存为「${fileNameOf(to)}」`);
    } catch (e) {
      this.host.showError(e);
    } finally {
      this.outsideChange = null;
    }
  }

  /**
   * Writes one document in its turn, after its edits, with the native text
   * put right first when a batch was rejected. Its tab turns clean when no
   * batch was sent while it was written.
   */
  private saveDocument(path: string): Promise<void> {
    return this.queues.run(path, (p) => this.writeInTurn(p), { syncFirst: true });
  }

  /** The save itself, for a step that already holds the document's turn. */
  private async writeInTurn(path: string): Promise<void> {
    const held = this.editCount.get(path) ?? 0;
    await this.native.docSave(path);
    this.savedCount.set(path, Math.max(held, this.savedCount.get(path) ?? 0));
    if (!this.isDirty(path)) this.setDirty(path, false);
  }

  async flushSave(): Promise<void> {
    this.cancelPendingSave();
    if (this.path !== null && this.saveState !== 'saved') await this.saveNow(++this.editSeq);
  }

  /**
   * Before the window goes: the current document is flushed, every other
   * document with unsaved edits is written, and every queued step has ended.
   */
  async flushAll(): Promise<void> {
    await this.flushSave();
    const others = this.tabs.map((t) => t.path).filter((p) => this.isDirty(p));
    await Promise.all(others.map((p) => this.saveDocument(p).catch((e: unknown) => this.saveFailed(p, e))));
    await this.queues.settled();
  }

  // ---- the untitled note and the title ----

  async startUntitledNote(): Promise<void> {
    if (this.path !== null || this.creatingUntitled) return;
    if (this.now() - this.lastUntitledFailure < UNTITLED_RETRY_MS) return;
    this.creatingUntitled = true;
    try {
      const created = await this.native.noteCreate(null);
      // The editor goes on holding what was typed, keys pressed meanwhile
      // included, with its cursor and history: the new note takes that text.
      const outcome = await this.openDocument(created, { keepTyped: true });
      if (outcome === 'failed') {
        this.lastUntitledFailure = this.now();
        return;
      }
      if (outcome === 'superseded' || this.path === null) return;
      const path = this.path;
      // Batches made since the note was shown were held back: this one edit holds them.
      const typed = this.currentText();
      this.textCache.set(path, typed);
      if (typed !== '') this.send(path, [{ start: 0, end: 0, insert: typed }]);
      this.host.refreshVault();
      const [line1] = this.currentLines();
      if (line1 !== undefined) this.titleLine(line1);
    } catch (e) {
      this.host.showError(e);
      this.lastUntitledFailure = this.now();
    } finally {
      this.creatingUntitled = false;
    }
  }

  /** The editor reports line 1 after every batch. */
  titleLine(line1: string): void {
    const path = this.path;
    if (path === null || this.archived) return;
    const title = levelOneTitle(line1);
    if (title === null) return;
    if (this.autoRenameTimer !== null) this.timers.clearTimeout(this.autoRenameTimer);
    this.autoRenameTimer = this.timers.setTimeout(() => {
      this.autoRenameTimer = null;
      void this.autoRenameFromTitle(path, title);
    }, AUTO_RENAME_DELAY_MS);
  }

  async autoRenameFromTitle(path: string, title: string): Promise<void> {
    // A note outside the workspace keeps its name: the vault renames only its own.
    if (this.autoRenaming || title === '' || isOutsideWorkspace(path, this.root)) return;
    this.autoRenaming = true;
    let follows = false;
    try {
      // Decided in the note's turn: a hand rename or a delete sent before it
      // wins, and so does one the user is still typing.
      const { from, to } = await this.relocate(path, false, async (p) => {
        const name = noteName(p);
        const last = this.lastAutoRename;
        follows =
          this.tabs.some((t) => t.path === p) &&
          !(this.renameField !== null && this.path === p) &&
          (name.startsWith('未命名') || (last !== null && last.path === p && last.name === name));
        return follows && name !== title ? this.native.noteRename(p, title) : p;
      });
      if (!follows) return;
      this.lastAutoRename = { path: to, name: title };
      if (to !== from) this.host.refreshVault();
    } catch (e) {
      this.host.showError(e);
    } finally {
      this.autoRenaming = false;
    }
  }

  // ---- renames, moves and closing ----

  async renameNote(path: string, name: string): Promise<void> {
    const trimmed = name.trim();
    if (trimmed === '' || isArchived(path, this.root) || trimmed === noteName(path)) return;
    if (isOutsideWorkspace(path, this.root)) {
      this.host.toast(OUTSIDE_RENAME);
      return;
    }
    this.lastAutoRename = null;
    try {
      const { from, to } = await this.relocate(path, false, (p) => this.native.noteRename(p, trimmed));
      if (to !== from) this.host.refreshVault();
    } catch (e) {
      this.host.showError(e);
    }
  }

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
    for (const key of new Set([...this.blocksCache.keys(), ...this.textCache.keys(), ...this.editCount.keys()])) {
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
    for (const map of [this.blocksCache, this.textCache, this.editCount, this.savedCount] as Map<string, unknown>[]) {
      if (map.has(from)) {
        map.set(to, map.get(from));
        map.delete(from);
      }
    }
    if (from in this.styleChoice) {
      this.styleChoice[to] = this.styleChoice[from]!;
      delete this.styleChoice[from];
    }
  }

  /** Forgets a document whose file is gone or whose tab closed. Answers the index its tab had, or -1. */
  dropDocument(path: string): number {
    for (const map of [this.blocksCache, this.textCache, this.editCount, this.savedCount]) map.delete(path);
    delete this.styleChoice[path];
    const index = this.tabs.findIndex((t) => t.path === path);
    if (index >= 0) this.tabs.splice(index, 1);
    return index;
  }

  async closeTab(path: string): Promise<void> {
    if (!this.tabs.some((t) => t.path === path)) return;
    const wasCurrent = path === this.path;
    if (wasCurrent) await this.flushSave();
    let closed: string;
    try {
      // In the document's turn: after its running save; a tab whose edits
      // are still not on disk (its save failed) is written once more and
      // stays open when that fails too.
      closed = await this.queues.run(
        path,
        async (p) => {
          if (this.isDirty(p)) await this.writeInTurn(p);
          await this.native.docClose(p);
          return p;
        },
        { syncFirst: true },
      );
    } catch (e) {
      this.saveFailed(path, e);
      return;
    }
    this.queues.forget(closed);
    const index = this.dropDocument(closed);
    if (wasCurrent) await this.openNeighbourTab(index);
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
    this.cancelPendingSave();
    this.path = null;
    this.editorText = '';
    this.shownBlocks = [];
    this.chars = '0';
    this.saveState = 'saved';
    this.savedAt = '';
    this.editSeq++;
    this.host.textChanged('shown');
  }

  // ---- the status bar's rename field ----

  startInlineRename(): void {
    if (this.path !== null) this.renameField = noteName(this.path);
  }

  commitInlineRename(): void {
    const text = this.renameField;
    const path = this.path;
    this.renameField = null;
    if (text !== null && path !== null) void this.renameNote(path, text);
  }

  cancelInlineRename(): void {
    this.renameField = null;
  }

  dispose(): void {
    this.cancelPendingSave();
    if (this.autoRenameTimer !== null) this.timers.clearTimeout(this.autoRenameTimer);
    this.autoRenameTimer = null;
  }
}

// The save pipeline of the open documents: the save 800 ms after the last
// edit, the flush before anything leaves a document, the save state the
// status bar shows, which documents hold edits not yet on disk, and what
// happens when a save finds its file changed by another program or its
// folder gone. Every write runs in its document's turn (documentQueues.ts).

import type { OpenPayload, SavedBeside } from '../ipc/commands.ts';
import type { SaveState } from '../frame/frame.ts';
import type { Timers } from '../frame/frameStore.svelte.ts';
import type { DocumentQueues } from './documentQueues.ts';
import { clockTime } from './documentText.ts';
import { fileNameOf, isUnder } from './paths.ts';

export const SAVE_DELAY_MS = 800;

/** The native save's text when another program changed the file since it was read or written. */
export const CHANGED_OUTSIDE = '文件已在外部修改';
/** How the native save's text begins when the note's folder is gone and may not be made again (outside the workspace). */
export const FOLDER_GONE = '文件夹已不存在';

/** A document whose save found its file changed outside: it waits for the user's choice. */
export interface OutsideChange {
  path: string;
  name: string;
  /** A choice is being carried out. */
  busy: boolean;
}

export interface SaveNative {
  /** Answers the note's folder made again, when another program had removed it. */
  docSave(path: string): Promise<string | null>;
  docClose(path: string): Promise<unknown>;
  /** A request of its own: the native text as it stands now. */
  docText(path: string): Promise<OpenPayload>;
  /** The page's text of a document whose file changed outside, written beside it. */
  docSaveBeside(path: string): Promise<SavedBeside>;
  /** The page's text written to `dest`; answers the file the document now stands for. */
  docSaveTo(path: string, dest: string): Promise<string>;
}

export interface SaveHost {
  showError(reason: unknown): void;
  toast(text: string): void;
  refreshVault(): void;
  /** Asks the user where to write a note whose folder is gone: a file path, or null. */
  pickSaveLocation(name: string): Promise<string | null>;
}

/** What the pipeline needs of the documents it saves. */
export interface SavedDocuments {
  /** The current document. */
  readonly path: string | null;
  /** The workspace root, or empty. */
  readonly root: string;
  readonly queues: DocumentQueues;
  /** Paths of the documents with a tab. */
  tabPaths(): string[];
  setDirty(path: string, dirty: boolean): void;
  /** Recounts the current text's characters. */
  countChars(): void;
  /** The other program's text replaces the page's: in the caches, and in the editor when current. */
  takeOutsideText(answer: OpenPayload): void;
  /** Tabs, caches and the current path follow a document to its new file. */
  rekeyTabs(from: string, to: string, folder: boolean): void;
}

export interface SavePipelineOptions {
  docs: SavedDocuments;
  native: SaveNative;
  host: SaveHost;
  timers: Timers;
  now: () => number;
}

export class SavePipeline {
  state = $state<SaveState>('saved');
  /** Local time of the last completed save of the current document, "HH:MM", or empty. */
  savedAt = $state('');
  outsideChange = $state<OutsideChange | null>(null);

  /** Batches sent per document, and how many of them the last completed save held. */
  private readonly editCount = new Map<string, number>();
  private readonly savedCount = new Map<string, number>();
  private editSeq = 0;
  private saveTimer: number | null = null;
  /** The user is being asked where a note whose folder is gone goes. */
  private placing: Promise<void> | null = null;

  private readonly docs: SavedDocuments;
  private readonly native: SaveNative;
  private readonly host: SaveHost;
  private readonly timers: Timers;
  private readonly now: () => number;

  constructor(options: SavePipelineOptions) {
    this.docs = options.docs;
    this.native = options.native;
    this.host = options.host;
    this.timers = options.timers;
    this.now = options.now;
  }

  isDirty(path: string): boolean {
    return (this.editCount.get(path) ?? 0) > (this.savedCount.get(path) ?? 0);
  }

  /** True while a save waits for its time. */
  get timerRunning(): boolean {
    return this.saveTimer !== null;
  }

  /** An edit batch of `path` went out: the document is dirty and its save waits for the typing to pause. */
  edited(path: string): void {
    this.editCount.set(path, (this.editCount.get(path) ?? 0) + 1);
    this.docs.setDirty(path, true);
    this.state = 'typing';
    this.editSeq++;
    this.scheduleSave();
  }

  /** Another document (or the same one anew) is shown: nothing of its own is pending. */
  documentShown(): void {
    this.cancelPendingSave();
    this.editSeq++;
    this.state = 'saved';
    this.savedAt = '';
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
    const path = this.docs.path;
    if (path === null || this.state === 'saved') return;
    this.state = 'saving';
    try {
      await this.saveDocument(path);
      if (this.editSeq !== n) return;
      this.docs.countChars();
      this.savedAt = clockTime(new Date(this.now()));
      this.state = 'saved';
    } catch (e) {
      if (this.editSeq !== n) return;
      this.state = 'typing';
      this.saveFailed(path, e);
    }
  }

  /**
   * A failed save: an outside change waits for the user's choice, a note
   * whose folder is gone asks where it goes, anything else is shown.
   */
  saveFailed(path: string, reason: unknown): void {
    const text = String(reason);
    if (text === CHANGED_OUTSIDE) {
      this.outsideChange ??= { path, name: fileNameOf(path), busy: false };
    } else if (text.startsWith(FOLDER_GONE)) {
      this.placing ??= this.saveElsewhere(path, text).finally(() => (this.placing = null));
    } else {
      this.host.showError(reason);
    }
  }

  /** The note's folder is gone and may not be made again: its text goes where the user says. */
  private async saveElsewhere(path: string, reason: string): Promise<void> {
    try {
      const dest = await this.host.pickSaveLocation(fileNameOf(path));
      // Not chosen: the text waits in the tab, which stays unsaved, and the next save asks again.
      if (dest === null) return this.host.showError(reason);
      const to = await this.moveTextTo(path, (from) => this.native.docSaveTo(from, dest));
      this.host.toast(`已保存到「${fileNameOf(to)}」`);
    } catch (e) {
      this.host.showError(e);
    }
  }

  /** How the status bar names a folder made again: within the workspace, from its root. */
  private remadeToast(folder: string, then: string): void {
    const root = this.docs.root;
    const name = root !== '' && isUnder(folder, root) ? folder.slice(root.length + 1) : folder;
    this.host.toast(`已重新创建文件夹「${name}」${then}`);
    this.host.refreshVault();
  }

  /** Writes a document that is being left with its save still waiting for its time. */
  saveLeft(path: string): void {
    void this.saveDocument(path).catch((e: unknown) => this.saveFailed(path, e));
  }

  /**
   * Writes one document in its turn, after its edits, with the native text
   * put right first when a batch was rejected. Its tab turns clean when no
   * batch was sent while it was written.
   */
  saveDocument(path: string): Promise<void> {
    return this.docs.queues.run(path, (p) => this.writeInTurn(p), { syncFirst: true });
  }

  /** The save itself, for a step that already holds the document's turn. */
  async writeInTurn(path: string): Promise<void> {
    const held = this.editCount.get(path) ?? 0;
    const remade = await this.native.docSave(path);
    if (remade !== null) this.remadeToast(remade, '并保存');
    this.savedCount.set(path, Math.max(held, this.savedCount.get(path) ?? 0));
    if (!this.isDirty(path)) this.docs.setDirty(path, false);
  }

  async flushSave(): Promise<void> {
    this.cancelPendingSave();
    if (this.docs.path !== null && this.state !== 'saved') await this.saveNow(++this.editSeq);
  }

  /**
   * Before the window goes: the current document is flushed, every other
   * document with unsaved edits is written, and every queued step has ended.
   */
  async flushAll(): Promise<void> {
    await this.flushSave();
    const others = this.docs.tabPaths().filter((p) => this.isDirty(p));
    await Promise.all(others.map((p) => this.saveDocument(p).catch((e: unknown) => this.saveFailed(p, e))));
    await this.docs.queues.settled();
    // A note whose folder is gone waits for the user to say where it goes.
    await this.placing;
  }

  // ---- a file changed by another program ----

  /** The outside change: the other program's text replaces the page's, whose unsaved edits go. */
  async loadOutsideVersion(): Promise<void> {
    const change = this.outsideChange;
    if (change === null || change.busy) return;
    change.busy = true;
    try {
      const answer = await this.docs.queues.run(change.path, async (p) => {
        await this.native.docClose(p);
        return this.native.docText(p);
      });
      const key = answer.path;
      this.savedCount.set(key, this.editCount.get(key) ?? 0);
      this.docs.setDirty(key, false);
      if (key === this.docs.path) this.documentShown();
      this.docs.takeOutsideText(answer);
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
      let remade: string | null = null;
      const to = await this.moveTextTo(change.path, async (from) => {
        const saved = await this.native.docSaveBeside(from);
        remade = saved.remade;
        return saved.path;
      });
      const kept = `已另存为「${fileNameOf(to)}」`;
      if (remade !== null) this.remadeToast(remade, `，${kept}`);
      else this.host.toast(kept);
    } catch (e) {
      this.host.showError(e);
    } finally {
      this.outsideChange = null;
    }
  }

  /**
   * Writes the page's text of a document to another file with `write`, in
   * the document's turn; the document, its tab and its caches follow that
   * file, which holds every batch sent before.
   */
  private async moveTextTo(path: string, write: (from: string) => Promise<string>): Promise<string> {
    const { to, held } = await this.docs.queues.run(
      path,
      async (from) => {
        const held = this.editCount.get(from) ?? 0;
        const to = await write(from);
        this.docs.queues.rekey(from, to, false);
        this.docs.rekeyTabs(from, to, false);
        return { to, held };
      },
      { syncFirst: true },
    );
    this.savedCount.set(to, Math.max(held, this.savedCount.get(to) ?? 0));
    if (!this.isDirty(to)) this.docs.setDirty(to, false);
    if (to === this.docs.path && !this.isDirty(to)) {
      this.cancelPendingSave();
      this.editSeq++;
      this.savedAt = clockTime(new Date(this.now()));
      this.state = 'saved';
    }
    this.host.refreshVault();
    return to;
  }

  // ---- following the documents ----

  /** The save counts of `from` now belong to `to`. */
  rekey(from: string, to: string): void {
    for (const map of [this.editCount, this.savedCount]) {
      if (map.has(from)) {
        map.set(to, map.get(from)!);
        map.delete(from);
      }
    }
  }

  /** Paths whose save counts are kept. */
  paths(): IterableIterator<string> {
    return this.editCount.keys();
  }

  forget(path: string): void {
    this.editCount.delete(path);
    this.savedCount.delete(path);
  }

  dispose(): void {
    this.cancelPendingSave();
  }
}

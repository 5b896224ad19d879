// The save pipeline of the open documents: the save 800 ms after the last
// edit, the flush before anything leaves a document, the save state the
// status bar shows, which documents hold edits not yet on disk, and what
// happens when a save finds its file changed by another program. Every
// write runs in its document's turn (documentQueues.ts).

import type { OpenPayload } from '../ipc/commands.ts';
import type { SaveState } from '../frame/frame.ts';
import type { Timers } from '../frame/frameStore.svelte.ts';
import type { DocumentQueues } from './documentQueues.ts';
import { clockTime } from './documentText.ts';
import { fileNameOf } from './paths.ts';

export const SAVE_DELAY_MS = 800;

/** The native save's text when another program changed the file since it was read or written. */
export const CHANGED_OUTSIDE = '文件已在外部修改';

/** A document whose save found its file changed outside: it waits for the user's choice. */
export interface OutsideChange {
  path: string;
  name: string;
  /** A choice is being carried out. */
  busy: boolean;
}

export interface SaveNative {
  docSave(path: string): Promise<unknown>;
  docClose(path: string): Promise<unknown>;
  /** A request of its own: the native text as it stands now. */
  docText(path: string): Promise<OpenPayload>;
  /** The page's text of a document whose file changed outside, written beside it; answers the copy's path. */
  docSaveBeside(path: string): Promise<string>;
}

export interface SaveHost {
  showError(reason: unknown): void;
  toast(text: string): void;
  refreshVault(): void;
}

/** What the pipeline needs of the documents it saves. */
export interface SavedDocuments {
  /** The current document. */
  readonly path: string | null;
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

  /** A failed save: an outside change waits for the user's choice, anything else is shown. */
  saveFailed(path: string, reason: unknown): void {
    if (String(reason) !== CHANGED_OUTSIDE) {
      this.host.showError(reason);
    } else if (this.outsideChange === null) {
      this.outsideChange = { path, name: fileNameOf(path), busy: false };
    }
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
    await this.native.docSave(path);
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
      const { to, held } = await this.docs.queues.run(
        change.path,
        async (from) => {
          const held = this.editCount.get(from) ?? 0;
          const to = await this.native.docSaveBeside(from);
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
      this.host.toast(`已另存为「${fileNameOf(to)}」`);
    } catch (e) {
      this.host.showError(e);
    } finally {
      this.outsideChange = null;
    }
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

// The names of the open notes: the untitled note that typing into an empty
// window creates, the rename that follows a note's level-one heading while
// its name is still a default one, and the renames the user asks for (the
// status bar's field, the tree). Each rename runs in the note's turn
// through the documents store, so edits and saves queued before it reach
// the old file first.

import type { Edit } from '../ipc/commands.ts';
import { isArchived, isOutsideWorkspace } from '../frame/frame.ts';
import type { Timers } from '../frame/frameStore.svelte.ts';
import { levelOneTitle } from './documentText.ts';
import { noteName } from './paths.ts';

export const AUTO_RENAME_DELAY_MS = 800;
export const UNTITLED_RETRY_MS = 5000;

export interface RenameNative {
  noteCreate(name: string | null): Promise<string>;
  noteRename(path: string, name: string): Promise<string>;
}

/** A hand rename of a note outside the workspace, which the vault does not rename. */
export const OUTSIDE_RENAME = '仅工作空间内的文档可改名';

export interface RenameHost {
  showError(reason: unknown): void;
  toast(message: string): void;
  refreshVault(): void;
}

/** What the renames need of the open documents. */
export interface RenamedDocuments {
  readonly path: string | null;
  readonly root: string;
  readonly archived: boolean;
  hasTab(path: string): boolean;
  /** With `keepTyped` the editor's text stays and becomes the document's. */
  openDocument(path: string, options: { keepTyped: true }): Promise<'opened' | 'superseded' | 'failed'>;
  currentText(): string;
  currentLines(): Iterable<string>;
  /** The page's text of `path` is `text`. */
  keepText(path: string, text: string): void;
  /** Sends one edit batch of `path` in its turn. */
  send(path: string, edits: Edit[]): void;
  /** Runs a rename in the note's turn; tabs, caches and the current path follow the answer. */
  relocate(path: string, folder: boolean, move: (path: string) => Promise<string>): Promise<{ from: string; to: string }>;
}

export interface RenamesOptions {
  docs: RenamedDocuments;
  native: RenameNative;
  host: RenameHost;
  timers: Timers;
  now: () => number;
}

export class Renames {
  /** The status bar's rename field: its text while it is open. */
  field = $state<string | null>(null);

  private creatingUntitled = false;
  private creation: Promise<void> = Promise.resolve();
  private lastUntitledFailure = -Infinity;
  private autoRenameTimer: number | null = null;
  /** The title the timer will rename its note after. */
  private pendingTitle: { path: string; title: string } | null = null;
  private autoRenaming = false;
  private autoRename: Promise<void> = Promise.resolve();
  private lastAutoRename: { path: string; name: string } | null = null;
  /** A note whose title rename waits (its row in the tree asks whether to delete it), and the title it waits with. */
  private held: string | null = null;
  private heldTitle: string | null = null;

  private readonly docs: RenamedDocuments;
  private readonly native: RenameNative;
  private readonly host: RenameHost;
  private readonly timers: Timers;
  private readonly now: () => number;

  constructor(options: RenamesOptions) {
    this.docs = options.docs;
    this.native = options.native;
    this.host = options.host;
    this.timers = options.timers;
    this.now = options.now;
  }

  /** True while typing into an empty window is becoming a note: its batches are held back. */
  get creating(): boolean {
    return this.creatingUntitled;
  }

  // ---- the untitled note ----

  startUntitledNote(): Promise<void> {
    if (this.docs.path !== null || this.creatingUntitled) return this.creation;
    if (this.now() - this.lastUntitledFailure < UNTITLED_RETRY_MS) return this.creation;
    this.creatingUntitled = true;
    this.creation = this.createUntitled();
    return this.creation;
  }

  private async createUntitled(): Promise<void> {
    try {
      const created = await this.native.noteCreate(null);
      // The editor goes on holding what was typed, keys pressed meanwhile
      // included, with its cursor and history: the new note takes that text.
      const outcome = await this.docs.openDocument(created, { keepTyped: true });
      if (outcome === 'failed') {
        this.lastUntitledFailure = this.now();
        return;
      }
      if (outcome === 'superseded' || this.docs.path === null) return;
      const path = this.docs.path;
      // Batches made since the note was shown were held back: this one edit holds them.
      const typed = this.docs.currentText();
      this.docs.keepText(path, typed);
      if (typed !== '') this.docs.send(path, [{ start: 0, end: 0, insert: typed }]);
      this.host.refreshVault();
      const [line1] = this.docs.currentLines();
      if (line1 !== undefined) this.titleLine(line1);
    } catch (e) {
      this.host.showError(e);
      this.lastUntitledFailure = this.now();
    } finally {
      this.creatingUntitled = false;
    }
  }

  // ---- the title ----

  /** The editor reports line 1 after every batch. */
  titleLine(line1: string): void {
    const path = this.docs.path;
    if (path === null || this.docs.archived) return;
    const title = levelOneTitle(line1);
    if (title === null) return;
    this.cancelTitleTimer();
    this.pendingTitle = { path, title };
    this.autoRenameTimer = this.timers.setTimeout(() => {
      this.autoRenameTimer = null;
      this.pendingTitle = null;
      this.autoRename = this.autoRenameFromTitle(path, title);
    }, AUTO_RENAME_DELAY_MS);
  }

  private cancelTitleTimer(): void {
    if (this.autoRenameTimer !== null) this.timers.clearTimeout(this.autoRenameTimer);
    this.autoRenameTimer = null;
    this.pendingTitle = null;
  }

  /**
   * Before the window goes: the untitled note being made is made, and a
   * heading typed in the last moments names its note now instead of after
   * its pause. Ends when every rename has been answered.
   */
  async settleNames(): Promise<void> {
    // The keys typed last may start the untitled note while this waits.
    for (let made = this.creation; ; made = this.creation) {
      await made;
      if (made === this.creation) break;
    }
    await this.autoRename;
    const pending = this.pendingTitle;
    if (pending === null) return;
    this.cancelTitleTimer();
    this.autoRename = this.autoRenameFromTitle(pending.path, pending.title);
    await this.autoRename;
  }

  async autoRenameFromTitle(path: string, title: string): Promise<void> {
    // A note outside the workspace keeps its name: the vault renames only its own.
    if (this.autoRenaming || title === '' || isOutsideWorkspace(path, this.docs.root)) return;
    this.autoRenaming = true;
    let follows = false;
    try {
      // Decided in the note's turn: a hand rename or a delete sent before it
      // wins, and so does one the user is still typing.
      const { from, to } = await this.docs.relocate(path, false, async (p) => {
        const name = noteName(p);
        const last = this.lastAutoRename;
        follows =
          this.docs.hasTab(p) &&
          !(this.field !== null && this.docs.path === p) &&
          (name.startsWith('未命名') || (last !== null && last.path === p && last.name === name));
        if (follows && p === this.held) {
          // Renamed now, the row would move from under the pointer.
          this.heldTitle = title;
          follows = false;
        }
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

  /**
   * While the tree asks whether to delete `path`, its title rename waits;
   * once the question is gone (null) a rename that waited follows. A note
   * deleted meanwhile is not renamed (the rename finds no tab for it).
   */
  holdTitleRename(path: string | null): void {
    const { held, heldTitle } = this;
    if (path === held) return;
    this.held = path;
    this.heldTitle = null;
    if (held !== null && heldTitle !== null) this.autoRename = this.autoRenameFromTitle(held, heldTitle);
  }

  // ---- renames the user asks for ----

  async renameNote(path: string, name: string): Promise<void> {
    const trimmed = name.trim();
    if (trimmed === '' || isArchived(path, this.docs.root) || trimmed === noteName(path)) return;
    if (isOutsideWorkspace(path, this.docs.root)) {
      this.host.toast(OUTSIDE_RENAME);
      return;
    }
    this.lastAutoRename = null;
    try {
      const { from, to } = await this.docs.relocate(path, false, (p) => this.native.noteRename(p, trimmed));
      if (to !== from) this.host.refreshVault();
    } catch (e) {
      this.host.showError(e);
    }
  }

  startInlineRename(): void {
    if (this.docs.path !== null) this.field = noteName(this.docs.path);
  }

  commitInlineRename(): void {
    const text = this.field;
    const path = this.docs.path;
    this.field = null;
    if (text !== null && path !== null) void this.renameNote(path, text);
  }

  cancelInlineRename(): void {
    this.field = null;
  }

  dispose(): void {
    this.cancelTitleTimer();
  }
}

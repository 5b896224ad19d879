// The workspace as a whole: its listing, the flows that create, move,
// archive and delete notes and folders, the change of workspace, going to a
// line, start-up and closing. Every change to an open document's file goes
// through the documents store, in that document's turn.

import type { DocumentStore } from '../documents/documentStore.svelte.ts';
import { fileNameOf, imageLinkFor, isUnder, noteName } from '../documents/paths.ts';
import type { FrameStore } from '../frame/frameStore.svelte.ts';
import { runFrameMenuAction } from '../frame/menu.ts';
import type { ImportDone, VaultEntry } from '../ipc/commands.ts';
import { capturedToast } from '../settings/settings.ts';
import { Listing } from './listing.ts';
import { ARCHIVE, type FolderChild } from './tree.ts';

export const LAST_DOCUMENT_KEY = 'quillnest-last';

export interface WorkspaceNative {
  vaultList(): Promise<VaultEntry[]>;
  welcomeSeed(): Promise<string | null>;
  noteCreate(name: string | null): Promise<string>;
  folderCreate(name: string | null): Promise<string>;
  noteDelete(path: string): Promise<unknown>;
  folderDelete(path: string): Promise<unknown>;
  noteAdopt(path: string): Promise<string>;
  noteMove(path: string, dest: string): Promise<string>;
  folderMove(path: string, dest: string): Promise<string>;
  workspaceGet(): Promise<string>;
  workspaceSet(path: string): Promise<string>;
  workspaceReveal(path: string): Promise<unknown>;
  attachmentOpen(path: string): Promise<unknown>;
  docClose(path: string): Promise<unknown>;
}

export interface WorkspacePlatform {
  pickDocument(): Promise<string | null>;
  /** A folder, the dialog starting beside `start`. */
  pickFolder(start?: string): Promise<string | null>;
  closeWindow(): Promise<unknown>;
  destroyWindow(): Promise<unknown>;
}

/** The editor's commands that menu items and dropped images use. */
export interface EditorCommands {
  undo(): void;
  redo(): void;
  /** Replaces the main selection with an image link (reported as an edit batch). */
  insertImageLink(rel: string): void;
}

export interface LastDocumentStorage {
  readText(key: string): string | null;
  removeText(key: string): void;
}

export interface LineSignal {
  line: number;
  seq: number;
}

export interface WorkspaceStoreOptions {
  native: WorkspaceNative;
  docs: DocumentStore<unknown>;
  frame: FrameStore;
  platform: WorkspacePlatform;
  storage: LastDocumentStorage;
  /** Read at start-up: reopen the last document. */
  reopenLast: () => boolean;
  /** The editor, when there is one. */
  editor: () => EditorCommands | null;
}

const archiveFolder = (root: string) => `${root}/${ARCHIVE}`;

export class WorkspaceStore {
  listing = $state.raw<Listing>(Listing.EMPTY);
  /** A listing has arrived: before it, an empty `listing` says nothing about the workspace. */
  listed = $state(false);
  /** The editor's jump and the preview's goto; each request a new seq. */
  jump = $state<LineSignal>({ line: 0, seq: 0 });
  goto = $state<LineSignal>({ line: 0, seq: 0 });
  /** Raised by the menu item `search`: the note search opens. */
  searchSignal = $state(0);

  private readonly native: WorkspaceNative;
  private readonly docs: DocumentStore<unknown>;
  private readonly frame: FrameStore;
  private readonly platform: WorkspacePlatform;
  private readonly storage: LastDocumentStorage;
  private readonly options: WorkspaceStoreOptions;
  private listSeq = 0;
  private listShown = 0;
  private closing: Promise<void> | null = null;

  constructor(options: WorkspaceStoreOptions) {
    this.options = options;
    this.native = options.native;
    this.docs = options.docs;
    this.frame = options.frame;
    this.platform = options.platform;
    this.storage = options.storage;
  }

  get root(): string {
    return this.docs.root;
  }

  private async attempt<T>(work: () => Promise<T>): Promise<T | undefined> {
    try {
      return await work();
    } catch (e) {
      this.frame.showError(e);
      return undefined;
    }
  }

  /**
   * Lists the workspace again; an answer older than the one shown is
   * dropped. A listing that fails says why in the banner, and the tree keeps
   * what it had.
   */
  async refreshVault(): Promise<void> {
    const seq = ++this.listSeq;
    try {
      const entries = await this.native.vaultList();
      if (seq < this.listShown) return;
      this.listShown = seq;
      this.listing = Listing.of(entries);
      this.listed = true;
    } catch (e) {
      if (seq >= this.listShown) this.frame.showError(e);
    }
  }

  /** A listing of its own, for the note search. */
  listVault(): Promise<Listing> {
    return this.native.vaultList().then(Listing.of);
  }

  async createNote(name: string | null = null): Promise<void> {
    const path = await this.attempt(() => this.native.noteCreate(name));
    if (path === undefined) return;
    await this.docs.openDocument(path);
    void this.refreshVault();
  }

  async createFolder(): Promise<void> {
    if ((await this.attempt(() => this.native.folderCreate(null))) !== undefined) void this.refreshVault();
  }

  async openFileDialog(): Promise<void> {
    this.frame.popovers.settings = false;
    const path = await this.attempt(() => this.platform.pickDocument());
    if (path) await this.docs.openDocument(path);
  }

  async pickWorkspace(): Promise<void> {
    this.frame.popovers.settings = false;
    const chosen = await this.attempt(() => this.platform.pickFolder(this.root));
    if (!chosen) return;
    const root = await this.attempt(() => this.native.workspaceSet(chosen));
    if (root === undefined) return;
    this.docs.root = root;
    void this.refreshVault();
    this.frame.showToast('工作空间已更换');
  }

  async revealWorkspace(): Promise<void> {
    await this.attempt(() => this.native.workspaceReveal(this.root));
  }

  async openAttachment(path: string): Promise<void> {
    await this.attempt(() => this.native.attachmentOpen(path));
  }

  /** Copies the current outside document into the workspace and opens the copy. */
  async adoptDocument(): Promise<void> {
    const path = this.docs.path;
    if (path === null) return;
    this.frame.popovers.settings = false;
    this.frame.popovers.adopt = false;
    // The copy is made from the file: what was typed goes there first.
    await this.docs.saves.flushSave();
    const copy = await this.attempt(() => this.native.noteAdopt(path));
    if (copy === undefined) return;
    const style = this.docs.styleChoice[path];
    if (style !== undefined) this.docs.styleChoice[copy] = style;
    await this.docs.openDocument(copy);
    void this.refreshVault();
    this.frame.showToast('已存入工作空间');
  }

  /** Moves a note or a folder into a workspace folder ("" for the root). True unless it failed. */
  async moveEntry(path: string, dest: string, isFolder: boolean): Promise<boolean> {
    try {
      const { from, to } = await this.docs.relocate(path, isFolder, (p) =>
        isFolder ? this.native.folderMove(p, dest) : this.native.noteMove(p, dest),
      );
      if (to === from) return true;
      void this.refreshVault();
      this.frame.showToast(dest === '' ? '已移动到根目录' : `已移动到 ${dest}/`);
      return true;
    } catch (e) {
      this.frame.showError(e);
      return false;
    }
  }

  async archiveEntry(path: string, isFolder: boolean): Promise<void> {
    const root = this.root;
    if (root === '' || !isUnder(path, root)) {
      this.frame.showToast('仅工作空间内的文档可存档');
      return;
    }
    if (path === archiveFolder(root) || isUnder(path, archiveFolder(root))) {
      this.frame.showToast('已在存档目录');
      return;
    }
    const name = noteName(path);
    try {
      if (isFolder) await this.ensureArchiveFolder();
      const { from, to } = await this.docs.relocate(path, isFolder, (p) =>
        isFolder ? this.native.folderMove(p, ARCHIVE) : this.native.noteMove(p, ARCHIVE),
      );
      if (to === from) return;
      void this.refreshVault();
      this.frame.showToast(`已存档${isFolder ? '文件夹' : ''}「${name}」`);
    } catch (e) {
      this.frame.showError(e);
    }
  }

  /**
   * A folder move, unlike a note move, does not create its destination, so
   * the first folder archived makes the archive folder. A name the native
   * side had to change means it was there after all.
   */
  private async ensureArchiveFolder(): Promise<void> {
    const listed = await this.native.vaultList();
    if (listed.some((e) => e.kind === 'dir' && e.rel === ARCHIVE)) return;
    const made = await this.native.folderCreate(ARCHIVE);
    if (made !== archiveFolder(this.root)) await this.native.folderDelete(made);
  }

  /** The archive badge: the current note goes back to the workspace root. */
  async releaseFromArchive(): Promise<void> {
    const path = this.docs.path;
    if (path === null || !this.docs.archived) return;
    const name = noteName(path);
    try {
      const { from, to } = await this.docs.relocate(path, false, (p) => this.native.noteMove(p, ''));
      if (to === from) return;
      void this.refreshVault();
      this.frame.showToast(`已释放「${name}」`);
    } catch (e) {
      this.frame.showError(e);
    }
  }

  async deleteNote(path: string): Promise<void> {
    const wasCurrent = path === this.docs.path;
    // A save still waiting would only write the file back.
    if (wasCurrent) this.docs.saves.cancelPendingSave();
    let deleted: string;
    try {
      deleted = await this.docs.queues.run(path, async (p) => {
        await this.native.noteDelete(p);
        await this.native.docClose(p);
        return p;
      });
    } catch (e) {
      this.frame.showError(e);
      return;
    }
    this.docs.queues.forget(deleted);
    const index = this.docs.dropDocument(deleted);
    void this.refreshVault();
    if (wasCurrent) await this.docs.openNeighbourTab(index);
  }

  async deleteFolder(path: string): Promise<void> {
    const hadCurrent = this.docs.path !== null && isUnder(this.docs.path, path);
    if (hadCurrent) this.docs.saves.cancelPendingSave();
    try {
      await this.docs.queues.run(path, (p) => this.native.folderDelete(p), { folder: true });
    } catch (e) {
      this.frame.showError(e);
      return;
    }
    for (const tab of this.docs.tabs.filter((t) => isUnder(t.path, path))) {
      await this.docs.queues.run(tab.path, (p) => this.native.docClose(p)).catch(() => {});
      this.docs.dropDocument(tab.path);
    }
    this.docs.queues.forget(path, true);
    if (hadCurrent) {
      const first = this.docs.tabs[0];
      if (first) await this.docs.openDocument(first.path);
      else {
        this.docs.clearCurrent();
        await this.createNote();
      }
    }
    void this.refreshVault();
  }

  /**
   * "移出到上层": the children move into the folder's parent one after the
   * other; the folder is deleted only when every one of them has moved, so
   * nothing that stayed inside is deleted with it.
   */
  async releaseChildrenAndDelete(folder: string, parentDest: string, children: readonly FolderChild[]): Promise<void> {
    for (const child of children) {
      if (!(await this.moveEntry(child.path, parentDest, child.isFolder))) return;
    }
    await this.deleteFolder(folder);
  }

  goToLine(line: number): void {
    this.frame.revealPreview();
    this.jump = { line, seq: this.jump.seq + 1 };
    this.goto = { line, seq: this.goto.seq + 1 };
  }

  /** The welcome note on a first run; a failure to open it is ignored. Answers whether one was given. */
  async seedWelcome(): Promise<boolean> {
    let path: string | null;
    try {
      path = await this.native.welcomeSeed();
    } catch {
      return false;
    }
    if (!path) return false;
    // Listed once written, not once open: meanwhile the tree would call the
    // workspace empty beside the note on its way.
    const listed = this.refreshVault();
    await this.docs.openDocument(path, { silent: true });
    await listed;
    return true;
  }

  /**
   * When the app mounts: the workspace root, the last document (or the
   * welcome note), and the listing. The listing does not wait for the
   * document; it is asked again only when the welcome note was just written.
   * `listed` is a listing asked for already, while the page was mounting.
   */
  async start(listed: Promise<void> = this.refreshVault()): Promise<void> {
    this.native.workspaceGet().then(
      (root) => (this.docs.root = root),
      () => {},
    );
    const last = this.options.reopenLast() ? this.storage.readText(LAST_DOCUMENT_KEY) : null;
    let seeded = false;
    if (last) {
      const outcome = await this.docs.openDocument(last, { silent: true });
      if (outcome === 'failed') {
        this.storage.removeText(LAST_DOCUMENT_KEY);
        this.frame.clearError();
        seeded = await this.seedWelcome();
      }
    } else {
      seeded = await this.seedWelcome();
    }
    // A seeded note was listed again after it was written.
    if (!seeded) await listed;
  }

  /**
   * The window's close request: everything typed is written (the current
   * document and every other one) and named, then the window goes, whether
   * the saves succeeded or not.
   */
  closeRequested(): Promise<void> {
    this.closing ??= this.docs
      .beforeWindowGoes()
      .catch(() => {})
      .then(() => this.platform.destroyWindow())
      .then(
        () => {},
        () => {},
      );
    return this.closing;
  }

  async quitApp(): Promise<void> {
    await this.docs.beforeWindowGoes().catch(() => {});
    await this.platform.closeWindow().catch(() => {});
  }

  /** `quillnest://menu-action`; ids this build does not know are ignored. */
  handleMenuAction(id: string): void {
    switch (id) {
      case 'new':
        void this.createNote();
        return;
      case 'open':
        void this.openFileDialog();
        return;
      case 'save':
        void this.docs.saves.flushSave();
        return;
      case 'undo':
        this.options.editor()?.undo();
        return;
      case 'redo':
        this.options.editor()?.redo();
        return;
      case 'close-tab':
        if (this.docs.path !== null && this.docs.tabs.length > 1) void this.docs.closeTab(this.docs.path);
        return;
      case 'search':
        this.searchSignal++;
        return;
      case 'quit':
        void this.quitApp();
        return;
      default:
        runFrameMenuAction(id, this.frame, this.docs.path !== null);
    }
  }

  // ---- native events ----

  dropOpen(paths: readonly string[]): void {
    for (const path of paths) void this.docs.openDocument(path);
  }

  // Images dropped with notes, or while notes open, are linked into the one
  // then current, not into the note they replace.
  async dropImage(rels: readonly string[]): Promise<void> {
    await this.docs.opensSettled();
    const editor = this.options.editor();
    if (!editor) return;
    if (this.docs.path === null) {
      void this.docs.renames.startUntitledNote();
      return;
    }
    for (const rel of rels) editor.insertImageLink(imageLinkFor(this.docs.path, this.root, rel));
  }

  importDone(done: ImportDone): void {
    this.frame.importEnded();
    if (done.opened.length > 0) {
      for (const path of done.opened) void this.docs.openDocument(path);
      void this.refreshVault();
    }
    if (done.archived.length > 0) {
      void this.refreshVault();
      const first = fileNameOf(done.archived[0]!);
      const what = done.archived.length > 1 || first === '' ? `${done.archived.length} 个附件` : first;
      this.frame.showToast(`已存入工作空间 · ${what}`);
    }
    if (done.failed.length > 0) {
      this.frame.showToast(done.failed.length === 1 ? `无法导入${done.failed[0]}` : `${done.failed.length} 个文档导入失败`);
    }
  }

  agentCaptured(paths: readonly string[]): void {
    void this.refreshVault();
    this.frame.showToast(capturedToast(paths.length));
  }
}

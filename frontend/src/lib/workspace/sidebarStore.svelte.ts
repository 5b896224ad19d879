// The side bar's own state: which panels and folders are open, the context
// menu, the row being renamed or deleted, the folder-delete dialog and the
// drag. Every change to the workspace it asks for goes to the workspace
// store; the documents store opens and renames notes.

import type { DocumentStore } from '../documents/documentStore.svelte.ts';
import { noteName } from '../documents/paths.ts';
import type { VaultEntry } from '../ipc/commands.ts';
import type { Settings } from '../prefs/settings.svelte.ts';
import {
  buildTree,
  countContents,
  directChildren,
  findFolder,
  flattenFolderKeys,
  folderPath,
  parentKey,
  visibleRows,
  type FolderChild,
  type TreeFile,
} from './tree.ts';
import { TreeDrag, type DragSource } from './treeDrag.svelte.ts';
import type { Point } from './placement.ts';
import type { WorkspaceStore } from './workspaceStore.svelte.ts';

export interface ContextMenuState {
  kind: 'file' | 'folder';
  /** A file's path or a folder's absolute path. */
  path: string;
  /** The folder's key, or the key of the file's folder. */
  key: string;
  at: Point;
}

export interface FolderDialog {
  key: string;
  name: string;
  notes: number;
  dirs: number;
  children: FolderChild[];
}

export class SidebarStore {
  outlineOpen = $state(false);
  searchOpen = $state(false);
  workspaceMenuOpen = $state(false);
  closed = $state.raw<ReadonlySet<string>>(new Set());
  contextMenu = $state<ContextMenuState | null>(null);
  private confirmingPath = $state<string | null>(null);
  renaming = $state<{ path: string; text: string } | null>(null);
  folderDialog = $state<FolderDialog | null>(null);
  /** Raised to scroll the tree to a folder. */
  reveal = $state<{ key: string; seq: number }>({ key: '', seq: 0 });
  readonly drag = new TreeDrag();

  readonly tree = $derived.by(() => buildTree(this.workspace.listing));
  readonly rows = $derived(visibleRows(this.tree, this.closed));
  readonly folderKeys = $derived(flattenFolderKeys(this.tree));
  readonly allClosed = $derived(this.folderKeys.length > 0 && this.folderKeys.every((k) => this.closed.has(k)));

  private readonly workspace: WorkspaceStore;
  private readonly docs: DocumentStore<unknown>;
  private readonly settings: Settings;

  constructor(workspace: WorkspaceStore, docs: DocumentStore<unknown>, settings: Settings) {
    this.workspace = workspace;
    this.docs = docs;
    this.settings = settings;
  }

  /** The row of a listed file in the tree as shown, or -1. */
  fileRow(path: string): number {
    const entry = this.workspace.listing.indexOf(path);
    return entry < 0 ? -1 : this.rows.findIndex((r) => r.type === 'file' && r.file.entry === entry);
  }

  /** The file row that shows "删除" and "取消". While it shows, that note keeps its name. */
  get confirming(): string | null {
    return this.confirmingPath;
  }
  set confirming(path: string | null) {
    this.confirmingPath = path;
    this.docs.renames.holdTitleRename(path);
  }

  get rootPath(): string {
    return this.workspace.root;
  }

  get treeOpen(): boolean {
    return this.settings.treeOpen;
  }

  toggleTree(): void {
    this.settings.treeOpen = !this.settings.treeOpen;
  }

  toggleFolder(key: string): void {
    const next = new Set(this.closed);
    if (!next.delete(key)) next.add(key);
    this.closed = next;
  }

  /** Opens a folder and every folder above it. */
  private openFolder(key: string): void {
    const next = new Set(this.closed);
    for (let i = key.indexOf('/'); i >= 0; i = key.indexOf('/', i + 1)) next.delete(key.slice(0, i + 1));
    this.closed = next;
  }

  collapseOrExpandAll(): void {
    this.closed = this.allClosed ? new Set() : new Set(this.folderKeys);
  }

  // ---- rows ----

  /** A click on a folder row. */
  folderClicked(key: string): void {
    if (this.drag.swallowsClick()) return;
    this.toggleFolder(key);
  }

  /** A click on a file row: an attachment opens in the system's reader, a note in the editor. */
  fileClicked(file: TreeFile): void {
    if (this.drag.swallowsClick()) return;
    this.confirming = null;
    if (file.kind === 'attachment') void this.workspace.openAttachment(file.path);
    else if (file.path !== this.docs.path) void this.docs.openDocument(file.path);
  }

  fileDoubleClicked(file: TreeFile): void {
    if (file.kind === 'note') this.renaming = { path: file.path, text: file.name };
  }

  commitRename(): void {
    const r = this.renaming;
    this.renaming = null;
    if (r && r.text.trim() !== '') void this.docs.renames.renameNote(r.path, r.text);
  }

  cancelRename(): void {
    this.renaming = null;
  }

  confirmDelete(path: string): void {
    // The deletion takes the note's turn first: the title rename that waited then finds it gone.
    void this.workspace.deleteNote(path);
    this.confirming = null;
  }

  // ---- context menu ----

  openContextMenu(kind: 'file' | 'folder', path: string, key: string, at: Point): void {
    this.contextMenu = { kind, path, key, at };
  }

  closeContextMenu(): void {
    this.contextMenu = null;
  }

  menuOpen(): void {
    const m = this.take();
    if (m && m.path !== this.docs.path) void this.docs.openDocument(m.path);
  }

  menuRename(): void {
    const m = this.take();
    if (m) this.renaming = { path: m.path, text: noteName(m.path) };
  }

  menuArchive(): void {
    const m = this.take();
    if (m) void this.workspace.archiveEntry(m.path, m.kind === 'folder');
  }

  menuDelete(): void {
    const m = this.take();
    if (!m) return;
    if (m.kind === 'file') this.confirming = m.path;
    else this.askDeleteFolder(m.key);
  }

  private take(): ContextMenuState | null {
    const m = this.contextMenu;
    this.contextMenu = null;
    return m;
  }

  // ---- deleting a folder ----

  askDeleteFolder(key: string): void {
    const folder = findFolder(this.tree, key);
    if (!folder) return;
    const { notes, dirs } = countContents(folder);
    const path = folderPath(this.workspace.root, key);
    if (notes === 0 && dirs === 0) {
      void this.workspace.deleteFolder(path);
      return;
    }
    this.folderDialog = { key, name: folder.name, notes, dirs, children: directChildren(this.workspace.root, folder) };
  }

  closeFolderDialog(): void {
    this.folderDialog = null;
  }

  deleteFolderWithContents(): void {
    const d = this.folderDialog;
    this.folderDialog = null;
    if (d) void this.workspace.deleteFolder(folderPath(this.workspace.root, d.key));
  }

  /** "移出到上层": the children go to the folder's parent, then the emptied folder goes. */
  releaseFolderContents(): Promise<void> {
    const d = this.folderDialog;
    this.folderDialog = null;
    if (!d) return Promise.resolve();
    const parent = parentKey(d.key.slice(0, -1)).replace(/\/$/, '');
    return this.workspace.releaseChildrenAndDelete(folderPath(this.workspace.root, d.key), parent, d.children);
  }

  // ---- dragging ----

  /** What a row carries into a drag. */
  dragSource(row: { type: 'dir'; key: string; name: string } | { type: 'file'; file: TreeFile }): DragSource {
    if (row.type === 'dir') {
      return {
        path: folderPath(this.workspace.root, row.key),
        isFolder: true,
        label: row.name,
        folderKey: row.key,
        parent: parentKey(row.key.slice(0, -1)),
      };
    }
    return { path: row.file.path, isFolder: false, label: row.file.name, folderKey: null, parent: parentKey(row.file.rel) };
  }

  /** The release of a drag: a valid target folder opens and the move is asked for. */
  drop(under: string | null): Promise<void> {
    const move = this.drag.release(under);
    if (!move) return Promise.resolve();
    if (move.target !== '') this.openFolder(move.target);
    return this.workspace.moveEntry(move.path, move.dest, move.isFolder).then(() => {});
  }

  // ---- search ----

  toggleSearch(): void {
    this.searchOpen = !this.searchOpen;
    this.contextMenu = null;
  }

  /** A chosen search result: notes open, attachments open in the system's reader, folders open in the tree. */
  openSearchResult(entry: VaultEntry): void {
    this.searchOpen = false;
    if (entry.kind === 'note') void this.docs.openDocument(entry.path);
    else if (entry.kind === 'attachment') void this.workspace.openAttachment(entry.path);
    else {
      const key = entry.rel + '/';
      this.settings.treeOpen = true;
      this.openFolder(key);
      this.reveal = { key, seq: this.reveal.seq + 1 };
    }
  }
}

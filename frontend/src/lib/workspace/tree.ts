// The file tree's model, free of the DOM: folders and files built from the
// workspace listing, their order, the rows the tree shows with some folders
// closed, badges, and the counts the folder-delete dialog asks about.

import type { EntryKind } from '../ipc/commands.ts';
import { withoutNoteExtension } from '../documents/paths.ts';
import type { Listing } from './listing.ts';

export interface TreeFile {
  /** Its place in the listing the tree was built from. */
  readonly entry: number;
  /** Shown name: the last segment without a note extension. */
  readonly name: string;
  readonly path: string;
  readonly rel: string;
  readonly kind: EntryKind;
}

/** A file's row in the tree. */
export interface TreeFileRow {
  readonly type: 'file';
  readonly file: TreeFile;
  readonly depth: number;
}

export interface TreeFolder {
  name: string;
  /** Folder names from the root joined with "/", ending in "/"; empty for the root. */
  key: string;
  dirs: TreeFolder[];
  /** Each file is its own row. */
  files: (TreeFile & TreeFileRow)[];
}

export const ARCHIVE = 'Archive';

/** The performance mark set when the tree has first drawn a listing. */
export const TREE_DRAWN_MARK = 'quillnest:tree-drawn';

// Made with the first tree: making it loads the engine's collation data,
// which the page's first frame, before any listing, does not need.
let collator: Intl.Collator | null = null;

/** Builds the folders and files of a listing; sub-folders are ordered, files keep the listing's order. */
export function buildTree(listing: Listing): TreeFolder {
  const root: TreeFolder = { name: '', key: '', dirs: [], files: [] };
  // Folders by their path below the root (no final "/"); each is made on its first mention.
  const byRel = new Map<string, TreeFolder>([['', root]]);
  const folder = (rel: string): TreeFolder => {
    let node = byRel.get(rel);
    if (node) return node;
    const slash = rel.lastIndexOf('/');
    const parent = folder(slash < 0 ? '' : rel.slice(0, slash));
    node = { name: rel.slice(slash + 1), key: rel + '/', dirs: [], files: [] };
    parent.dirs.push(node);
    byRel.set(rel, node);
    return node;
  };
  for (let i = 0; i < listing.length; i++) {
    const rel = listing.rel(i);
    if (listing.kind(i) === 'dir') {
      folder(rel);
      continue;
    }
    const slash = rel.lastIndexOf('/');
    folder(slash < 0 ? '' : rel.slice(0, slash)).files.push(new ListedFile(listing, i));
  }
  for (const node of byRel.values()) node.dirs.sort(node === root ? topLevelOrder : byName);
  return root;
}

/**
 * A file of the tree as the listing holds it, and its row; its shown name,
 * path and depth are worked out when asked. The tree draws a few dozen rows
 * of a listing that may hold hundreds of thousands of files, and copies of
 * each entry with its name, or a row object beside each file, cost the page
 * megabytes.
 */
class ListedFile implements TreeFile, TreeFileRow {
  constructor(
    private readonly listing: Listing,
    readonly entry: number,
  ) {}
  get type(): 'file' {
    return 'file';
  }
  get file(): TreeFile {
    return this;
  }
  /** The folders above it: the "/" in its relative path. */
  get depth(): number {
    const rel = this.rel;
    let depth = 0;
    for (let at = rel.indexOf('/'); at >= 0; at = rel.indexOf('/', at + 1)) depth++;
    return depth;
  }
  get name(): string {
    const rel = this.rel;
    return withoutNoteExtension(rel.slice(rel.lastIndexOf('/') + 1));
  }
  get path(): string {
    return this.listing.path(this.entry);
  }
  get rel(): string {
    return this.listing.rel(this.entry);
  }
  get kind(): EntryKind {
    return this.listing.kind(this.entry);
  }
}

function byName(a: TreeFolder, b: TreeFolder): number {
  collator ??= new Intl.Collator(undefined);
  return collator.compare(a.name, b.name);
}

/** The top-level "Archive" first, then by name. */
function topLevelOrder(a: TreeFolder, b: TreeFolder): number {
  if (a.name === ARCHIVE) return b.name === ARCHIVE ? 0 : -1;
  if (b.name === ARCHIVE) return 1;
  return byName(a, b);
}

/** Every folder key of the tree: each folder, then its sub-folders, depth first. */
export function flattenFolderKeys(node: TreeFolder): string[] {
  const out: string[] = [];
  const walk = (n: TreeFolder) => {
    for (const d of n.dirs) {
      out.push(d.key);
      walk(d);
    }
  };
  walk(node);
  return out;
}

/** The absolute path of a folder from its key. */
export function folderPath(root: string, key: string): string {
  return `${root}/${key.slice(0, -1)}`;
}

/** The key of the folder holding a workspace-relative path ("" for the top level). */
export function parentKey(rel: string): string {
  const slash = rel.lastIndexOf('/');
  return slash < 0 ? '' : rel.slice(0, slash + 1);
}

export type TreeRow = { type: 'dir'; folder: TreeFolder; depth: number; closed: boolean; archive: boolean } | TreeFileRow;

/** The rows shown, in order: each folder followed by its content unless it is closed, then its files. */
export function visibleRows(root: TreeFolder, closed: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (n: TreeFolder, depth: number) => {
    for (const d of n.dirs) {
      const isClosed = closed.has(d.key);
      rows.push({ type: 'dir', folder: d, depth, closed: isClosed, archive: depth === 0 && d.name === ARCHIVE });
      if (!isClosed) walk(d, depth + 1);
    }
    for (const f of n.files) rows.push(f);
  };
  walk(root, 0);
  return rows;
}

/** The letters on a file's icon: from the text after the last dot of its shown name. */
export function fileBadge(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return null;
  const ext = name.slice(dot + 1);
  switch (ext.toLowerCase()) {
    case 'md':
    case 'markdown':
      return 'MD';
    case 'pdf':
      return 'P';
    case 'doc':
    case 'docx':
      return 'W';
    default:
      return ext.slice(0, 2).toUpperCase();
  }
}

export function findFolder(root: TreeFolder, key: string): TreeFolder | null {
  if (key === '') return root;
  let node: TreeFolder | undefined = root;
  let prefix = '';
  for (const name of key.slice(0, -1).split('/')) {
    prefix += name + '/';
    node = node.dirs.find((d) => d.key === prefix);
    if (!node) return null;
  }
  return node;
}

/** Notes (attachments not counted) and sub-folders at every level below a folder. */
export function countContents(folder: TreeFolder): { notes: number; dirs: number } {
  let notes = 0;
  let dirs = 0;
  const walk = (n: TreeFolder) => {
    for (const f of n.files) if (f.kind === 'note') notes++;
    for (const d of n.dirs) {
      dirs++;
      walk(d);
    }
  };
  walk(folder);
  return { notes, dirs };
}

export interface FolderChild {
  path: string;
  isFolder: boolean;
}

/** The direct children of a folder: its files in tree order, then its sub-folders. */
export function directChildren(root: string, folder: TreeFolder): FolderChild[] {
  return [
    ...folder.files.map((f) => ({ path: f.path, isFolder: false })),
    ...folder.dirs.map((d) => ({ path: folderPath(root, d.key), isFolder: true })),
  ];
}

/** What is being dragged, as the drop rules see it. */
export interface DragItem {
  /** Folder key for a folder ("a/b/"), else null. */
  folderKey: string | null;
  /** Key of the folder holding the item ("" for the top level). */
  parent: string;
}

/**
 * A drop target (a folder key, "" for the root) is valid when it is not the
 * item's own folder and, for a folder, neither the folder nor one inside it.
 */
export function isValidDrop(item: DragItem, target: string): boolean {
  if (target === item.parent) return false;
  if (item.folderKey !== null && target.startsWith(item.folderKey)) return false;
  return true;
}

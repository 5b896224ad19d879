// The mock's file system and workspace: files and folders in memory, with
// the vault's naming rules and error texts.

import type { EntryKind, VaultEntry } from '../commands.ts';

export class VaultFailure extends Error {}

export const baseName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);
export const parentOf = (path: string): string => path.slice(0, Math.max(path.lastIndexOf('/'), 0));
const isNote = (name: string): boolean => /\.(md|markdown)$/i.test(name);

/** A note name from the user's text, as the vault makes it. */
const OWN_VERSION = '（我的版本）';

export function noteTitle(name: string | null): string {
  const last = baseName(name ?? '')
    .replace(/^[\s.]+|[\s.]+$/g, '')
    .replace(/\.(md|markdown)$/i, '');
  return last === '' ? '未命名' : last;
}

export class MockVault {
  readonly files = new Map<string, string>();
  readonly dirs = new Set<string>();

  constructor(public root: string) {}

  private inside(path: string): boolean {
    return path.startsWith(this.root + '/') && !path.split('/').includes('..');
  }

  private guard(path: string, prefix: string): void {
    if (path.includes('\0')) throw new VaultFailure(`${prefix}路径含有 NUL 字符`);
    if (!this.inside(path)) throw new VaultFailure(`${prefix}越权路径: ${path}`);
  }

  exists(path: string): boolean {
    return this.files.has(path) || this.dirs.has(path);
  }

  write(path: string, text: string): void {
    for (let dir = parentOf(path); dir.length > this.root.length; dir = parentOf(dir)) this.dirs.add(dir);
    this.files.set(path, text);
  }

  read(path: string): string {
    const text = this.files.get(path);
    if (text === undefined) throw new VaultFailure('文件读取失败: No such file or directory (os error 2)');
    return text;
  }

  /** `base` + ".md", or with " 2", " 3", … before the extension when taken. */
  private unique(folder: string, base: string, ext: string): string {
    for (let n = 1; ; n++) {
      const path = `${folder}/${base}${n === 1 ? '' : ` ${n}`}${ext}`;
      if (!this.exists(path)) return path;
    }
  }

  /** A folder holds something, or is the root or one listed. */
  private folderExists(dir: string): boolean {
    return dir === this.root || this.dirs.has(dir) || [...this.files.keys()].some((p) => p.startsWith(dir + '/'));
  }

  /**
   * The folder of a note another program removed, made again inside the
   * workspace: answers the outermost folder made, or null when nothing was
   * missing; outside the workspace it fails as the native save does.
   */
  remakeFolderOf(path: string): string | null {
    let missing = parentOf(path);
    if (this.folderExists(missing)) return null;
    while (!this.folderExists(parentOf(missing)) && parentOf(missing) !== '') missing = parentOf(missing);
    if (!this.inside(path)) throw new VaultFailure(`文件夹已不存在: ${missing}`);
    for (let dir = parentOf(path); dir.length > this.root.length; dir = parentOf(dir)) this.dirs.add(dir);
    return missing;
  }

  /** A free copy's name beside `path` in the name's own form ("周报（我的版本）.md", ".env（我的版本）"), written with `text`. */
  writeBeside(path: string, text: string): string {
    const name = baseName(path);
    const dot = name.lastIndexOf('.');
    const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
    const copy = this.unique(parentOf(path), stem.endsWith(OWN_VERSION) ? stem : stem + OWN_VERSION, ext);
    this.write(copy, text);
    return copy;
  }

  list(): VaultEntry[] {
    const kind = (path: string): EntryKind => (this.dirs.has(path) ? 'dir' : isNote(path) ? 'note' : 'attachment');
    return [...this.dirs, ...this.files.keys()]
      .filter((p) => this.inside(p))
      .sort()
      .map((path) => ({ path, rel: path.slice(this.root.length + 1), kind: kind(path) }));
  }

  createNote(name: string | null): string {
    const path = this.unique(this.root, noteTitle(name), '.md');
    this.write(path, '');
    return path;
  }

  createFolder(name: string | null): string {
    const path = this.unique(this.root, name === null ? '未命名文件夹' : noteTitle(name), '');
    this.dirs.add(path);
    return path;
  }

  rename(path: string, name: string): string {
    this.guard(path, '重命名失败: ');
    if (!this.files.has(path)) throw new VaultFailure(`重命名失败: 文件不存在: ${path}`);
    const title = noteTitle(name);
    const target = `${parentOf(path)}/${title}.md`;
    if (target === path) return path;
    const dest = this.unique(parentOf(path), title, '.md');
    this.relocate(path, dest);
    return dest;
  }

  /** Moves a note or a folder into the workspace-relative folder `dest` ("" for the root). */
  move(path: string, dest: string): string {
    this.guard(path, '移动失败: ');
    const folder = dest === '' ? this.root : `${this.root}/${dest}`;
    if (!this.exists(path)) throw new VaultFailure(`移动失败: 文件不存在: ${path}`);
    if (folder === path || folder.startsWith(path + '/')) throw new VaultFailure(`移动失败: 非法目录: ${dest}`);
    if (parentOf(path) === folder) return path;
    const isFolder = this.dirs.has(path);
    // Like the native side: a note's destination is created, a folder's must exist.
    if (isFolder && folder !== this.root && !this.dirs.has(folder)) {
      throw new VaultFailure('移动失败: No such file or directory (os error 2)');
    }
    const name = baseName(path);
    const dot = isFolder ? -1 : name.lastIndexOf('.');
    const target = dot > 0 ? this.unique(folder, name.slice(0, dot), name.slice(dot)) : this.unique(folder, name, '');
    this.dirs.add(folder);
    this.relocate(path, target);
    return target;
  }

  private relocate(from: string, to: string): void {
    const under = (p: string) => p === from || p.startsWith(from + '/');
    const moved = (p: string) => to + p.slice(from.length);
    for (const [p, text] of [...this.files]) {
      if (under(p)) {
        this.files.delete(p);
        this.files.set(moved(p), text);
      }
    }
    for (const d of [...this.dirs]) {
      if (under(d)) {
        this.dirs.delete(d);
        this.dirs.add(moved(d));
      }
    }
  }

  adopt(path: string, text: string): string {
    const name = baseName(path);
    const dot = name.lastIndexOf('.');
    const copy = this.unique(this.root, dot > 0 ? name.slice(0, dot) : name, dot > 0 ? name.slice(dot) : '.md');
    this.write(copy, text);
    return copy;
  }

  remove(path: string, folder: boolean): void {
    this.guard(path, '删除笔记失败: ');
    if (folder ? !this.dirs.has(path) : !this.files.has(path)) {
      throw new VaultFailure(`删除笔记失败: 文件不存在: ${path}`);
    }
    for (const p of [...this.files.keys()]) if (p === path || p.startsWith(path + '/')) this.files.delete(p);
    for (const d of [...this.dirs]) if (d === path || d.startsWith(path + '/')) this.dirs.delete(d);
  }

  saveImage(data: string, mime: string): string {
    const ext = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp' }[mime];
    if (!ext) throw new VaultFailure(`收编文件失败: 不支持的图片类型: ${mime}`);
    const path = this.unique(`${this.root}/images`, 'pasted', `.${ext}`);
    this.write(path, `data:${mime};base64,${data}`);
    return path.slice(this.root.length + 1);
  }

  readImage(rel: string): string {
    const data = this.files.get(`${this.root}/${rel}`);
    if (data === undefined || !data.startsWith('data:')) {
      throw new VaultFailure(`收编文件失败: 图片不存在: ${rel}`);
    }
    return data;
  }
}

// @vitest-environment happy-dom
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { entriesOf, harness, ROOT, type Harness } from '../documents/testHarness.svelte.ts';
import { SidebarStore } from './sidebarStore.svelte.ts';

let h: Harness;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  h?.dispose();
  vi.useRealTimers();
});

const N = (rel: string) => `${ROOT}/${rel}`;
const sidebar = (h: Harness) => new SidebarStore(h.workspace, h.docs as never, { treeOpen: true } as never);

describe('start-up', () => {
  it('reopens the last document', async () => {
    h = harness({ files: { [N('a.md')]: 'A' }, stored: { 'quillnest-last': N('a.md') } });
    // Before its listing the workspace is not known to be empty.
    expect(h.workspace.listed).toBe(false);
    await h.until(h.workspace.start());
    expect(h.docs.path).toBe(N('a.md'));
    expect(h.mock.callsOf('welcome_seed')).toHaveLength(0);
    expect([h.workspace.listed, entriesOf(h.workspace.listing).map((e) => e.rel)]).toEqual([true, ['a.md']]);
  });

  it('forgets a last document that cannot be opened and offers the welcome note, with no banner', async () => {
    h = harness({ stored: { 'quillnest-last': N('gone.md') } });
    await h.until(h.workspace.start());
    expect(h.storage.has('quillnest-last')).toBe(true); // now the welcome note's path
    expect(h.storage.get('quillnest-last')).toBe(N('你好，写作者.md'));
    expect(h.docs.path).toBe(N('你好，写作者.md'));
    expect(h.frame.errorBanner).toBeNull();
  });

  it('lists the welcome note as soon as it is written, while it still opens', async () => {
    h = harness();
    const invoke = h.mock.invoke.bind(h.mock);
    let release = (): void => {};
    const held = new Promise<void>((r) => (release = r));
    h.mock.invoke = (cmd, args) => (cmd === 'doc_open' ? held.then(() => invoke(cmd, args)) : invoke(cmd, args));
    const started = h.workspace.start();
    await vi.advanceTimersByTimeAsync(50);
    // The tree does not call the workspace empty while the note is on its way.
    expect(entriesOf(h.workspace.listing).map((e) => e.rel)).toEqual(['你好，写作者.md']);
    expect(h.docs.path).toBeNull();
    release();
    await h.until(started);
    expect(h.docs.path).toBe(N('你好，写作者.md'));
  });

  it('takes the open\'s own result: an earlier banner does not count as a failed reopen', async () => {
    h = harness({ files: { [N('a.md')]: 'A' }, stored: { 'quillnest-last': N('a.md') } });
    h.frame.showError('an older failure');
    await h.until(h.workspace.start());
    expect(h.docs.path).toBe(N('a.md'));
    expect(h.mock.callsOf('welcome_seed')).toHaveLength(0);
    expect(h.storage.get('quillnest-last')).toBe(N('a.md'));
  });
});

describe('the listing', () => {
  it('shows a listing that failed in the banner, and the tree keeps what it had', async () => {
    h = harness({ files: { [N('a.md')]: 'A' } });
    await h.until(h.workspace.refreshVault());
    h.mock.vault.write(N('b.md'), 'B');
    h.mock.failNext('vault_list', '笔记目录读取失败: vault 条目超过上限 500000');
    await h.until(h.workspace.refreshVault());
    expect(h.frame.errorBanner).toBe('笔记目录读取失败: vault 条目超过上限 500000');
    expect([h.workspace.listed, entriesOf(h.workspace.listing).map((e) => e.rel)]).toEqual([true, ['a.md']]);
    await h.until(h.workspace.refreshVault());
    expect(entriesOf(h.workspace.listing).map((e) => e.rel)).toEqual(['a.md', 'b.md']);
  });
});

describe('moving, archiving and deleting', () => {
  const files = { [N('a/x.md')]: 'x', [N('a/y.md')]: 'y', [N('a/sub/z.md')]: 'z', [N('top.md')]: 't' };

  it('moves a folder holding the current document, which stays current with its text', async () => {
    h = harness({ files });
    h.mock.vault.dirs.add(N('dest'));
    await h.until(h.docs.openDocument(N('a/x.md')));
    h.editor.type('typed ');
    await h.until(h.workspace.moveEntry(N('a'), 'dest', true));
    expect(h.docs.path).toBe(N('dest/a/x.md'));
    expect(h.editor.doc).toBe('typed x');
    expect(h.frame.toast).toBe('已移动到 dest/');
    await h.wait(1000);
    expect(h.mock.vault.read(N('dest/a/x.md'))).toBe('typed x');
  });

  it('archives and releases a note with their toasts, and refuses what it cannot archive', async () => {
    h = harness({ files });
    await h.until(h.workspace.refreshVault());
    await h.until(h.docs.openDocument(N('top.md')));
    await h.until(h.workspace.archiveEntry(N('top.md'), false));
    expect([h.docs.path, h.frame.toast, h.docs.archived]).toEqual([N('Archive/top.md'), '已存档「top」', true]);
    await h.until(h.workspace.archiveEntry(N('Archive'), true));
    expect(h.frame.toast).toBe('已在存档目录');
    await h.until(h.workspace.archiveEntry('/elsewhere/n.md', false));
    expect(h.frame.toast).toBe('仅工作空间内的文档可存档');
    await h.until(h.workspace.releaseFromArchive());
    expect([h.docs.path, h.frame.toast]).toEqual([N('top.md'), '已释放「top」']);
  });

  it('makes the archive folder for the first folder archived, and only when it is missing', async () => {
    h = harness({ files });
    await h.until(h.workspace.archiveEntry(N('a/sub'), true));
    expect(h.frame.toast).toBe('已存档文件夹「sub」');
    await h.until(h.workspace.archiveEntry(N('a'), true));
    expect(h.frame.errorBanner).toBeNull();
    const dirs = entriesOf(h.workspace.listing).filter((e) => e.kind === 'dir').map((e) => e.rel);
    expect(dirs).toEqual(['Archive', 'Archive/a', 'Archive/sub']);
  });

  it('moves the children out one after the other and deletes nothing when one move fails', async () => {
    h = harness({ files });
    await h.until(h.workspace.refreshVault());
    const s = sidebar(h);
    s.askDeleteFolder('a/');
    expect(s.folderDialog).toMatchObject({ name: 'a', notes: 3, dirs: 1 });
    h.mock.failNext('note_move', '移动失败: 只读文件系统');
    await h.until(s.releaseFolderContents());
    expect(h.mock.callsOf('note_move')).toHaveLength(1);
    expect(h.mock.callsOf('folder_delete')).toHaveLength(0);
    expect(h.frame.errorBanner).toBe('移动失败: 只读文件系统');
    expect(h.mock.vault.read(N('a/sub/z.md'))).toBe('z');

    s.askDeleteFolder('a/');
    await h.until(s.releaseFolderContents());
    expect(h.mock.callsOf('folder_delete')).toEqual([{ path: N('a') }]);
    expect(entriesOf(h.workspace.listing).map((e) => e.rel)).toEqual(['sub', 'sub/z.md', 'top.md', 'x.md', 'y.md']);
  });

  it('deletes a folder of attachments at once, and replaces the tabs it held with a new note', async () => {
    h = harness({ files: { [N('p/doc.pdf')]: '%PDF', [N('n/x.md')]: 'x' } });
    await h.until(h.workspace.refreshVault());
    await h.until(h.docs.openDocument(N('n/x.md')));
    const s = sidebar(h);
    s.askDeleteFolder('p/');
    await h.wait(10);
    expect(s.folderDialog).toBeNull();
    expect(h.mock.callsOf('folder_delete')).toEqual([{ path: N('p') }]);
    s.askDeleteFolder('n/');
    s.deleteFolderWithContents();
    await h.wait(100);
    expect(h.docs.tabs.map((t) => t.name)).toEqual(['未命名.md']);
    expect(h.mock.callsOf('doc_close')).toEqual([{ path: N('n/x.md') }]);
  });

  it('deletes the current note after its pending typing and opens the neighbour', async () => {
    h = harness({ files, delay: { min: 5, max: 40 }, seed: 6 });
    await h.until(h.docs.openDocument(N('top.md')));
    await h.until(h.docs.openDocument(N('a/x.md')));
    h.editor.type('!');
    await h.until(h.workspace.deleteNote(N('a/x.md')));
    await h.wait(2000);
    expect(h.docs.path).toBe(N('top.md'));
    expect(h.mock.vault.exists(N('a/x.md'))).toBe(false);
    expect(h.frame.errorBanner).toBeNull();
  });
});

describe('search results and drags', () => {
  it('opens notes, opens attachments with the reader, and opens folders in the tree', async () => {
    h = harness({ files: { [N('Archive/old.md')]: 'o', [N('Archive/f.pdf')]: '%PDF' } });
    await h.until(h.workspace.refreshVault());
    const s = sidebar(h);
    s.closed = new Set(['Archive/']);
    const [dir, pdf, note] = entriesOf(h.workspace.listing);
    s.openSearchResult(dir!);
    s.openSearchResult(pdf!);
    s.openSearchResult(note!);
    await h.wait(10);
    expect(s.closed.has('Archive/')).toBe(false);
    expect(s.reveal.key).toBe('Archive/');
    expect(h.mock.opened).toEqual([N('Archive/f.pdf')]);
    expect(h.mock.callsOf('doc_open').map((a) => a.path)).toEqual([N('Archive/old.md')]);
  });

  it('finds the row of a listed note among the rows shown, and none for a note not listed or in a closed folder', async () => {
    h = harness({ files: { [N('a/x.md')]: 'x', [N('b/x.md')]: 'y', [N('x.md')]: 'z' } });
    await h.until(h.workspace.refreshVault());
    const s = sidebar(h);
    const shown = () => s.rows.map((r) => (r.type === 'dir' ? r.folder.key : r.file.rel));
    expect(shown()).toEqual(['a/', 'a/x.md', 'b/', 'b/x.md', 'x.md']);
    expect([N('b/x.md'), N('x.md'), N('a/x.md'), N('c/x.md'), '/elsewhere/x.md'].map((p) => s.fileRow(p))).toEqual([3, 4, 1, -1, -1]);
    s.closed = new Set(['a/']);
    expect([s.fileRow(N('a/x.md')), s.fileRow(N('b/x.md'))]).toEqual([-1, 2]);
  });

  it('moves a dragged note into the folder under the release, and not onto its own folder', async () => {
    h = harness({ files: { [N('a/x.md')]: 'x', [N('b/y.md')]: 'y' } });
    await h.until(h.workspace.refreshVault());
    const s = sidebar(h);
    const row = s.rows.find((r) => r.type === 'file' && r.file.name === 'x')!;
    if (row.type !== 'file') throw new Error('file row');
    s.drag.press(s.dragSource(row), { x: 10, y: 10 }, { x: 4, y: 4 });
    expect(s.drag.move({ x: 13, y: 13 }, 'b/')).toBe(false); // 4.2 px: not yet
    expect(s.drag.move({ x: 10, y: 16 }, 'a/')).toBe(true);
    expect(s.drag.target).toBeNull();
    s.drag.move({ x: 10, y: 40 }, 'b/');
    expect(s.drag.target).toBe('b/');
    const dropped = s.drop('b/');
    expect(s.drag.swallowsClick()).toBe(true);
    await h.until(dropped);
    flushSync();
    expect(entriesOf(h.workspace.listing).map((e) => e.rel)).toContain('b/x.md');
  });
});

describe('native events and the menu', () => {
  it('opens converted documents, the last one current, and lets a failure toast win', async () => {
    h = harness({ files: { [N('one.md')]: '1', [N('two.md')]: '2' } });
    h.mock.emit('quillnest://import-begin', ['one.docx', 'two.docx', 'three.pdf', 'four.doc']);
    expect([h.frame.importCount, h.frame.importLabel]).toEqual([1, '4 个文档']);
    h.mock.emit('quillnest://import-done', {
      opened: [N('one.md'), N('two.md')],
      archived: ['attachments/three.pdf'],
      failed: ['「four.doc」：文档转换失败: 格式不支持'],
    });
    await h.wait(100);
    expect(h.docs.path).toBe(N('two.md'));
    expect(h.frame.importCount).toBe(0);
    expect(h.frame.toast).toBe('无法导入「four.doc」：文档转换失败: 格式不支持');
    h.mock.emit('quillnest://import-done', { opened: [], archived: ['attachments/a.pdf', 'attachments/b.pdf'], failed: [] });
    expect([h.frame.importCount, h.frame.toast]).toEqual([0, '已存入工作空间 · 2 个附件']);
  });

  it('lists the notes a capture pass wrote and says how many', async () => {
    h = harness({ files: { [N('a.md')]: '' } });
    await h.until(h.workspace.refreshVault());
    h.mock.vault.write(N('对话/一.md'), '');
    h.mock.vault.write(N('对话/二.md'), '');
    h.mock.emit('quillnest://agent-captured', ['对话/一.md', '对话/二.md']);
    await h.wait(100);
    expect(entriesOf(h.workspace.listing).filter((e) => e.kind === 'note').map((e) => e.rel)).toEqual(['a.md', '对话/一.md', '对话/二.md']);
    expect(h.frame.toast).toBe('已归档 2 篇对话');
  });

  it('creates an empty note for dropped images when none is open, and inserts links otherwise', async () => {
    h = harness({ files: { [N('a.md')]: '' } });
    h.mock.emit('quillnest://drop-image', ['images/p.png']);
    await h.wait(100);
    expect(h.docs.path).toBe(N('未命名.md'));
    expect(h.editor.doc).toBe('');
    h.mock.emit('quillnest://drop-image', ['images/p.png', 'images/q.png']);
    await h.wait(1000);
    expect(h.mock.vault.read(N('未命名.md'))).toBe('![图片](images/p.png)\n\n![图片](images/q.png)');
  });

  it('links images dropped with a note into that note once it is open, below its text', async () => {
    h = harness({ files: { [N('a.md')]: 'a', [N('b.md')]: '# 第一小时的笔记\n\n正文' } });
    await h.until(h.docs.openDocument(N('a.md')));
    h.mock.emit('quillnest://drop-open', [N('b.md')]);
    h.mock.emit('quillnest://drop-image', ['images/p.png']);
    await h.wait(1000);
    expect(h.docs.path).toBe(N('b.md'));
    expect(h.mock.vault.read(N('b.md'))).toBe('# 第一小时的笔记\n\n正文\n\n![图片](images/p.png)');
    expect(h.mock.vault.read(N('a.md'))).toBe('a');
  });

  it('links images into the note an import opened meanwhile, not into the one the drop replaced', async () => {
    h = harness({ files: { [N('a.md')]: 'a', [N('b.md')]: 'b', [N('c.md')]: 'c' } });
    await h.until(h.docs.openDocument(N('a.md')));
    h.mock.emit('quillnest://drop-open', [N('b.md')]);
    h.mock.emit('quillnest://drop-image', ['images/p.png']);
    h.mock.emit('quillnest://import-done', { opened: [N('c.md')], archived: [], failed: [] });
    await h.wait(1000);
    expect(h.docs.path).toBe(N('c.md'));
    expect(h.mock.vault.read(N('c.md'))).toBe('c\n\n![图片](images/p.png)');
    expect([h.mock.vault.read(N('a.md')), h.mock.vault.read(N('b.md'))]).toEqual(['a', 'b']);
  });

  it('closes a tab from the menu only when another is open, and quits after writing', async () => {
    h = harness({ files: { [N('a.md')]: 'a', [N('b.md')]: 'b' } });
    await h.until(h.docs.openDocument(N('a.md')));
    h.mock.emit('quillnest://menu-action', 'close-tab');
    await h.wait(10);
    expect(h.docs.tabs).toHaveLength(1);
    await h.until(h.docs.openDocument(N('b.md')));
    h.mock.emit('quillnest://menu-action', 'close-tab');
    await h.wait(10);
    expect(h.docs.tabs.map((t) => t.name)).toEqual(['a.md']);
    h.mock.emit('quillnest://menu-action', 'search');
    expect(h.workspace.searchSignal).toBe(1);
    h.frame.viewMode = 'editor';
    h.workspace.goToLine(7);
    h.workspace.goToLine(7);
    expect([h.frame.viewMode, h.workspace.jump, h.workspace.goto]).toEqual(['split', { line: 7, seq: 2 }, { line: 7, seq: 2 }]);
    h.editor.type('!');
    h.mock.window.onCloseRequested(() => void h.workspace.closeRequested());
    h.mock.emit('quillnest://menu-action', 'quit');
    await h.wait(100);
    expect(h.mock.windowOps).toEqual(['close', 'destroy']);
    expect(h.mock.vault.read(N('a.md'))).toBe('!a');
  });
});

describe('the tree\'s delete confirmation while a heading renames the note', () => {
  const untitled = N('未命名.md');
  const confirmedRow = (s: SidebarStore) =>
    s.rows.flatMap((r) => (r.type === 'file' && r.file.path === s.confirming ? [r.file.name] : []));

  it.each([
    ['cancelled: the rename follows', false],
    ['confirmed: the note goes, unrenamed', true],
  ])('stays on the note it was asked for, %s', async (_what, confirmed) => {
    h = harness({ files: { [untitled]: '', [N('b.md')]: 'b' }, delay: { min: 5, max: 20 }, seed: 21 });
    const s = sidebar(h);
    await h.until(h.workspace.refreshVault());
    await h.until(h.docs.openDocument(N('b.md')));
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Beta');
    s.openContextMenu('file', untitled, '', { x: 0, y: 0 });
    s.menuDelete();
    await h.wait(2000);
    flushSync();
    expect(confirmedRow(s)).toEqual(['未命名']);
    expect(s.confirming).toBe(h.docs.path);
    if (confirmed) {
      s.confirmDelete(s.confirming!);
      await h.wait(2000);
      expect([h.mock.vault.exists(untitled), h.mock.vault.exists(N('Beta.md'))]).toEqual([false, false]);
      expect([h.docs.path, h.docs.tabs.map((t) => t.name)]).toEqual([N('b.md'), ['b.md']]);
      expect(h.mock.callsOf('note_rename')).toEqual([]);
    } else {
      s.confirming = null;
      await h.wait(2000);
      expect(h.docs.path).toBe(N('Beta.md'));
      expect(h.mock.vault.read(N('Beta.md'))).toBe('# Beta');
    }
    expect(h.frame.errorBanner).toBeNull();
  });
});

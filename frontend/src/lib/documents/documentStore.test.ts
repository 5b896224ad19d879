// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { levelOneTitle } from './documentText.ts';
import { entriesOf, harness, ROOT, type Harness } from './testHarness.svelte.ts';

const A = `${ROOT}/a.md`;
const B = `${ROOT}/b.md`;
const C = `${ROOT}/c.md`;
const files = { [A]: '# A\n\nalpha', [B]: 'beta', [C]: 'gamma' };

let h: Harness;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  h?.dispose();
  vi.useRealTimers();
});

const cmds = (h: Harness) => h.mock.calls.map((c) => c.cmd);
const fileText = (h: Harness, path: string) => h.mock.vault.read(path);

describe('edit pipeline', () => {
  it('keeps the native text equal to the editor through 200 batches answered in any order', async () => {
    h = harness({ files, delay: { min: 0, max: 30 }, seed: 7 });
    await h.until(h.docs.openDocument(A));
    h.editor.cursor = h.editor.doc.length;
    h.editor.type('中文与 English 混排。'.repeat(15).slice(0, 200));
    await h.wait(10_000);
    expect(h.frame.errorBanner).toBeNull();
    expect(h.mock.documents.get(A)!.text).toBe(h.editor.doc);
    expect(fileText(h, A)).toBe(h.editor.doc);
    expect(h.docs.saveState).toBe('saved');
    expect(h.docs.tabs[0]!.dirty).toBe(false);
  });

  it('saves once, 800 ms after the last batch, after that batch was answered', async () => {
    h = harness({ files, delay: { min: 50, max: 150 }, seed: 3 });
    await h.until(h.docs.openDocument(A));
    h.editor.type('xyz');
    const sentAt = Date.now();
    await h.wait(799);
    expect(h.mock.callsOf('doc_save')).toHaveLength(0);
    await h.wait(2000);
    expect(h.mock.callsOf('doc_save')).toHaveLength(1);
    const order = cmds(h).filter((c) => c === 'doc_edit' || c === 'doc_save');
    expect(order).toEqual(['doc_edit', 'doc_edit', 'doc_edit', 'doc_save']);
    expect(Date.now() - sentAt).toBeGreaterThanOrEqual(800);
    expect(h.docs.savedAt).toMatch(/^\d\d:\d\d$/);
  });

  it('sends a batch behind batches at once, and one behind a save only after it', async () => {
    h = harness({ files, delay: { min: 40, max: 40 } });
    await h.until(h.docs.openDocument(A));
    h.editor.cursor = h.editor.doc.length;
    h.editor.type('xy');
    await h.wait(1);
    expect(h.mock.callsOf('doc_edit')).toHaveLength(2);
    const saved = h.docs.saves.flushSave();
    h.editor.type('z');
    await h.wait(1);
    expect(h.mock.callsOf('doc_edit')).toHaveLength(2);
    await h.until(saved);
    await h.wait(200);
    expect(cmds(h).filter((c) => c === 'doc_edit' || c === 'doc_save')).toEqual(['doc_edit', 'doc_edit', 'doc_save', 'doc_edit']);
    expect(h.mock.documents.get(A)!.text).toBe(h.editor.doc);
  });

  it('puts the native text right after a rejected batch, and sends no offsets against it', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(A));
    h.editor.cursor = h.editor.doc.length;
    h.mock.failNext('doc_edit', '编辑位置越界: 99..99，文档 UTF-16 长度 10');
    h.editor.type('1');
    h.editor.type('23');
    await h.wait(50);
    expect(h.frame.errorBanner).toBe('编辑位置越界: 99..99，文档 UTF-16 长度 10');
    await h.wait(2000);
    // Both batches left at once; once the first was refused only the repair
    // followed, and its text holds both.
    expect(h.mock.documents.get(A)!.text).toBe('# A\n\nalpha123');
    expect(fileText(h, A)).toBe('# A\n\nalpha123');
    const edits = h.mock.callsOf('doc_edit') as { edits: { start: number; end: number }[] }[];
    expect(edits.map((e) => e.edits[0]!.start)).toEqual([10, 11, 12, 0]);
    h.editor.type('4');
    await h.wait(2000);
    expect(fileText(h, A)).toBe('# A\n\nalpha1234');
  });

  it('counts the characters as they are typed, before any save, CR LF as one', async () => {
    h = harness({ files: { ...files, [C]: '一\r\n二😀' } });
    await h.until(h.docs.openDocument(C));
    expect(h.docs.chars).toBe('4');
    h.editor.load('一\n二😀');
    h.editor.cursor = h.editor.doc.length;
    h.editor.type('三四');
    await Promise.resolve();
    expect(h.docs.chars).toBe('6');
    h.editor.replace(0, 2, '');
    await Promise.resolve();
    expect(h.docs.chars).toBe('4');
    expect(h.mock.callsOf('doc_save')).toHaveLength(0);
  });
});

describe('opening documents', () => {
  it('shows B after clicks on A then B even when A answers last; A is cached without a tab', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(C));
    const invoke = h.mock.invoke.bind(h.mock);
    let releaseA!: () => void;
    vi.spyOn(h.mock, 'invoke').mockImplementation((cmd, args) => {
      if (cmd === 'doc_open' && args?.path === A) return new Promise((r) => (releaseA = () => r(invoke(cmd, args))));
      return invoke(cmd, args);
    });
    const a = h.docs.openDocument(A);
    expect(await h.until(h.docs.openDocument(B))).toBe('opened');
    releaseA();
    expect(await a).toBe('superseded');
    expect(h.docs.path).toBe(B);
    expect(h.docs.tabs.map((t) => t.path)).toEqual([C, B]);
    // Shown later from the caches, with no native call.
    const asked = h.mock.callsOf('doc_open').length;
    expect(await h.until(h.docs.openDocument(A))).toBe('opened');
    expect(h.mock.callsOf('doc_open').length).toBe(asked);
    await h.wait(0);
    expect(h.editor.doc).toBe('# A\n\nalpha');
  });

  it('keeps the current document and tabs when an open fails, with the text in the banner', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(A));
    expect(await h.until(h.docs.openDocument(`${ROOT}/missing.md`))).toBe('failed');
    expect(h.docs.path).toBe(A);
    expect(h.docs.tabs).toHaveLength(1);
    expect(h.frame.errorBanner).toBe('文件读取失败: No such file or directory (os error 2)');
    await h.until(h.docs.openDocument(B));
    expect(h.frame.errorBanner).toBeNull();
    expect(h.storage.get('quillnest-last')).toBe(B);
  });

  it('writes a document left with unsaved edits, and leaves its tab clean once that save is done', async () => {
    h = harness({ files, delay: { min: 5, max: 40 }, seed: 11 });
    await h.until(h.docs.openDocument(A));
    h.editor.type('!');
    await h.until(h.docs.openDocument(B));
    await h.wait(1000);
    expect(fileText(h, A)).toBe('!# A\n\nalpha');
    expect(h.docs.tabs.find((t) => t.path === A)!.dirty).toBe(false);
  });

  it('writes what was typed into a document while the next one was on its way', async () => {
    h = harness({ files, delay: { min: 50, max: 50 } });
    await h.until(h.docs.openDocument(A));
    const opening = h.docs.openDocument(B);
    h.editor.type('!');
    await h.until(opening);
    await h.wait(3000);
    expect(fileText(h, A)).toBe('!# A\n\nalpha');
    expect(h.docs.tabs.find((t) => t.path === A)!.dirty).toBe(false);
  });

  it('gives the outline the headings of the document shown, not of the one the editor still holds', async () => {
    h = harness({ files: { [A]: '# A\n\nalpha', [B]: '# B\n\n## B.1' } });
    const headings = () => h.outline.headings.map((x) => x.text);
    await h.until(h.docs.openDocument(A));
    expect(headings()).toEqual(['A']);
    await h.until(h.docs.openDocument(B));
    expect(headings()).toEqual(['B', 'B.1']);
    await h.until(h.docs.openDocument(A)); // from the caches
    expect(headings()).toEqual(['A']);
  });

  it('merges block updates of a document shown before into its cache', async () => {
    h = harness({ files, delay: { min: 30, max: 30 } });
    await h.until(h.docs.openDocument(A));
    h.editor.cursor = h.editor.doc.length;
    h.editor.type('!');
    await h.until(h.docs.openDocument(B)); // the event for A arrives while B is current
    await h.wait(500);
    await h.until(h.docs.openDocument(A));
    expect(h.docs.shownBlocks.map((b) => b.html)).toEqual(['<h1>A</h1>', '<p>alpha!</p>']);
  });
});

describe('saving', () => {
  it('shows no banner for a stale save failure and keeps the newer typing state', async () => {
    h = harness({ files, delay: { min: 100, max: 100 } });
    await h.until(h.docs.openDocument(A));
    h.editor.type('a');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    await h.wait(850); // the save is sent and not yet answered
    expect(h.docs.saveState).toBe('saving');
    h.editor.type('b');
    await h.wait(150);
    expect(h.frame.errorBanner).toBeNull();
    expect(h.docs.saveState).toBe('typing');
    await h.wait(2000);
    expect(h.docs.saveState).toBe('saved');
    expect(fileText(h, A)).toBe('ab# A\n\nalpha');
  });

  it('goes back to typing with the banner when the save fails', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(A));
    h.editor.type('a');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    await h.wait(1000);
    expect([h.docs.saveState, h.frame.errorBanner]).toEqual(['typing', '文件写入失败: disk full']);
    await h.until(h.docs.saves.flushSave());
    expect(h.docs.saveState).toBe('saved');
  });
});

describe('the untitled note', () => {
  it('creates 未命名 on the first key and sends all that was typed, in order, as one edit at 0', async () => {
    h = harness({ files: { [`${ROOT}/未命名.md`]: '' }, delay: { min: 20, max: 60 }, seed: 5 });
    h.editor.doc = '你';
    h.editor.cursor = 1;
    h.docs.edited([{ start: 0, end: 0, insert: '你' }]);
    await Promise.resolve();
    expect(h.docs.typedWithoutDocument).toBe(true);
    h.editor.type('好'); // while the note is created
    await h.wait(3000);
    const created = `${ROOT}/未命名 2.md`;
    expect(h.docs.path).toBe(created);
    expect(h.editor.doc).toBe('你好');
    expect(h.mock.callsOf('doc_edit')).toEqual([{ path: created, edits: [{ start: 0, end: 0, insert: '你好' }] }]);
    expect(fileText(h, created)).toBe('你好');
  });

  it.each([
    ['a key, a pause, then more keys', ['a'], 'bc', 'abc'],
    ['a heading typed while the note is created', ['#'], ' Weekly notes', '# Weekly notes'],
  ])('keeps %s, with the cursor where the typing left it', async (_what, first, rest, want) => {
    h = harness({ delay: { min: 30, max: 80 }, seed: 4 });
    h.editor.type(first.join(''));
    for (const ch of rest) {
      h.editor.type(ch);
      await h.wait(40);
    }
    await h.wait(3000);
    expect(h.editor.doc).toBe(want);
    expect(h.editor.cursor).toBe(want.length);
    expect(h.mock.documents.get(h.docs.path!)!.text).toBe(want);
    expect(fileText(h, h.docs.path!)).toBe(want);
  });

  it('names the note after a heading typed in full before the note existed', async () => {
    h = harness({ delay: { min: 200, max: 300 }, seed: 6 });
    h.editor.type('# Weekly notes');
    await h.wait(4000);
    expect(h.docs.path).toBe(`${ROOT}/Weekly notes.md`);
    expect(fileText(h, `${ROOT}/Weekly notes.md`)).toBe('# Weekly notes');
    expect(h.frame.errorBanner).toBeNull();
  });

  it('blocks new attempts for 5 s after a failure', async () => {
    h = harness();
    h.mock.failNext('note_create', '新建笔记失败: 只读');
    h.editor.type('x');
    await h.wait(10);
    h.editor.type('y');
    await h.wait(4900);
    expect(h.mock.callsOf('note_create')).toHaveLength(1);
    await h.wait(200);
    h.editor.type('z');
    await h.wait(2000);
    expect(h.mock.callsOf('note_create')).toHaveLength(2);
    expect(h.docs.path).toBe(`${ROOT}/未命名.md`);
  });
});

describe('title auto-rename', () => {
  it.each([
    ['# Weekly notes', 'Weekly notes'],
    ['#   spaced  ', 'spaced'],
    ['## two', null],
    ['#tight', null],
    ['# ', null],
  ])('%j gives the title %j', (line, title) => expect(levelOneTitle(line)).toBe(title));

  it('follows the heading of an untitled note, and no longer once the name was taken', async () => {
    const untitled = `${ROOT}/未命名.md`;
    h = harness({ files: { [untitled]: '', [`${ROOT}/Weekly notes.md`]: 'other' }, delay: { min: 5, max: 30 }, seed: 2 });
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Weekly notes');
    await h.wait(2000);
    const taken = `${ROOT}/Weekly notes 2.md`;
    expect(h.docs.path).toBe(taken);
    expect(h.docs.tabs.map((t) => t.name)).toEqual(['Weekly notes 2.md']);
    h.editor.type(' X');
    await h.wait(2000);
    expect(h.docs.path).toBe(taken);
    expect(fileText(h, taken)).toBe('# Weekly notes X');
  });

  it('keeps following a heading it named, and never renames a note named by hand', async () => {
    const untitled = `${ROOT}/未命名.md`;
    h = harness({ files: { ...files, [untitled]: '' } });
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# One');
    await h.wait(1000);
    h.editor.replace(2, 5, 'Two');
    await h.wait(1000);
    expect(h.docs.path).toBe(`${ROOT}/Two.md`);
    await h.until(h.docs.openDocument(B));
    h.editor.type('# Heading\n');
    await h.wait(1000);
    expect(h.docs.path).toBe(B);
    expect(h.mock.callsOf('note_rename')).toHaveLength(2);
  });
});

describe('the title auto-rename against what the user does', () => {
  const untitled = `${ROOT}/未命名.md`;

  it.each([
    ['still in flight', 0],
    ['answered before the title timer fires', 500],
  ])('gives way to a hand rename %s', async (_what, settle) => {
    h = harness({ files: { [untitled]: '' }, delay: { min: 40, max: 60 }, seed: 8 });
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Alpha');
    await h.wait(700 - settle);
    void h.docs.renames.renameNote(untitled, 'Mine');
    await h.wait(3000);
    expect(h.docs.path).toBe(`${ROOT}/Mine.md`);
    expect(h.docs.tabs.map((t) => t.name)).toEqual(['Mine.md']);
    expect(h.mock.vault.exists(`${ROOT}/Alpha.md`)).toBe(false);
    expect(fileText(h, `${ROOT}/Mine.md`)).toBe('# Alpha');
    expect(h.frame.errorBanner).toBeNull();
  });

  it('gives way to a hand rename still being typed in the status bar', async () => {
    h = harness({ files: { [untitled]: '' }, delay: { min: 5, max: 10 }, seed: 8 });
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Alpha');
    h.docs.renames.startInlineRename();
    await h.wait(1500);
    expect(h.mock.callsOf('note_rename')).toEqual([]);
    h.docs.renames.field = 'Mine';
    h.docs.renames.commitInlineRename();
    await h.wait(2000);
    expect(h.docs.path).toBe(`${ROOT}/Mine.md`);
    expect(fileText(h, `${ROOT}/Mine.md`)).toBe('# Alpha');
  });

  it('gives way to a delete, with no error for a rename nobody asked for', async () => {
    h = harness({ files: { [untitled]: '', [B]: 'beta' }, delay: { min: 20, max: 40 }, seed: 3 });
    await h.until(h.docs.openDocument(B));
    await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Alpha');
    await h.wait(300);
    await h.until(h.workspace.deleteNote(untitled));
    await h.wait(3000);
    expect(h.frame.errorBanner).toBeNull();
    expect(h.mock.callsOf('note_rename')).toEqual([]);
    expect(h.mock.vault.exists(`${ROOT}/Alpha.md`)).toBe(false);
    expect(h.docs.path).toBe(B);
  });
});

describe('a file changed by another program', () => {
  const outside = async () => {
    h = harness({ files, delay: { min: 5, max: 20 }, seed: 11 });
    await h.until(h.docs.openDocument(B));
    h.editor.cursor = h.editor.doc.length;
    h.editor.type(' mine');
    h.mock.vault.write(B, 'theirs');
    await h.wait(2000);
  };

  it('is not written over: the save asks what to keep', async () => {
    await outside();
    expect(fileText(h, B)).toBe('theirs');
    expect(h.docs.saves.outsideChange).toEqual({ path: B, name: 'b.md', busy: false });
    expect(h.docs.saveState).toBe('typing');
    expect(h.frame.errorBanner).toBeNull();
  });

  it('loads the outside version into the editor, the unsaved edits dropped', async () => {
    await outside();
    await h.until(h.docs.saves.loadOutsideVersion());
    expect(h.frame.toast).toBe('已载入外部版本');
    expect(h.docs.saves.outsideChange).toBeNull();
    expect(h.editor.doc).toBe('theirs');
    expect(h.docs.saveState).toBe('saved');
    expect(h.docs.tabs.find((t) => t.path === B)!.dirty).toBe(false);
    h.editor.type('!');
    await h.wait(2000);
    expect(fileText(h, B)).toBe('!theirs');
  });

  it('keeps the page\'s text in a file beside it, and the tab follows that file', async () => {
    await outside();
    await h.until(h.docs.saves.keepOwnVersion());
    const copy = `${ROOT}/b（我的版本）.md`;
    expect(h.frame.toast).toBe('已另存为「b（我的版本）.md」');
    expect(h.docs.saves.outsideChange).toBeNull();
    expect(fileText(h, copy)).toBe('beta mine');
    expect(fileText(h, B)).toBe('theirs');
    expect(h.docs.path).toBe(copy);
    expect(h.docs.tabs.map((t) => [t.name, t.dirty])).toEqual([['b（我的版本）.md', false]]);
    expect(h.docs.saveState).toBe('saved');
    h.editor.type('!');
    await h.wait(2000);
    expect(fileText(h, copy)).toBe('beta mine!');
    expect(fileText(h, B)).toBe('theirs');
  });
});

describe('a note whose folder another program renamed or removed', () => {
  const inside = `${ROOT}/读书笔记/深入/三体.md`;
  const outside = '/elsewhere/notes/plan.md';
  const chosen = '/home/writer/plan.md';

  const typeAfterTheFolderWent = async (path: string, answers: (string | null)[] = []) => {
    h = harness({ files: { [inside]: '# 三体', [outside]: 'plan', '/elsewhere/kept.md': '' }, delay: { min: 5, max: 20 }, seed: 13 });
    h.mock.dialogAnswers.push(...answers);
    await h.until(h.docs.openDocument(path));
    h.editor.cursor = h.editor.doc.length;
    h.editor.type('!');
    if (path === inside) h.mock.vault.remove(`${ROOT}/读书笔记`, true);
    else h.mock.vault.files.delete(outside);
  };

  it('is written into its folder made again inside the workspace, and the user is told', async () => {
    await typeAfterTheFolderWent(inside);
    await h.wait(2000);
    expect(fileText(h, inside)).toBe('# 三体!');
    expect([h.frame.toast, h.frame.errorBanner, h.docs.saveState]).toEqual(['已重新创建文件夹「读书笔记」并保存', null, 'saved']);
    expect(h.mock.dialogRequests).toEqual([]);
    expect(entriesOf(h.workspace.listing).map((e) => e.rel)).toEqual(['读书笔记', '读书笔记/深入', '读书笔记/深入/三体.md']);
  });

  it('outside the workspace, goes where the user chooses, and the tab follows it', async () => {
    await typeAfterTheFolderWent(outside, [chosen]);
    await h.wait(2000);
    expect(h.mock.dialogRequests.map((r) => r.defaultPath)).toEqual(['plan.md']);
    expect(fileText(h, chosen)).toBe('plan!');
    expect([h.docs.path, h.docs.tabs.map((t) => [t.path, t.dirty])]).toEqual([chosen, [[chosen, false]]]);
    expect([h.frame.toast, h.frame.errorBanner, h.docs.saveState]).toEqual(['已保存到「plan.md」', null, 'saved']);
    h.editor.type('?');
    await h.wait(2000);
    expect(fileText(h, chosen)).toBe('plan!?');
  });

  it('outside the workspace, stays unsaved when the choice is cancelled, and the next save asks again', async () => {
    await typeAfterTheFolderWent(outside, [null, chosen]);
    await h.wait(2000);
    expect(h.frame.errorBanner).toBe('文件夹已不存在: /elsewhere/notes');
    expect([h.docs.saveState, h.docs.tabs[0]!.dirty]).toEqual(['typing', true]);
    h.editor.type('?');
    await h.wait(2000);
    expect(h.mock.dialogRequests).toHaveLength(2);
    expect(fileText(h, chosen)).toBe('plan!?');
  });

  it('is written where the user chooses before the window goes', async () => {
    await typeAfterTheFolderWent(outside, [chosen]);
    await h.until(h.workspace.closeRequested());
    expect(h.mock.destroyed).toBe(true);
    expect(fileText(h, chosen)).toBe('plan!');
  });

  it('keeps the page\'s own version in the folder made again', async () => {
    await typeAfterTheFolderWent(inside);
    h.mock.vault.write(inside, 'theirs');
    await h.wait(2000);
    expect(h.docs.saves.outsideChange?.path).toBe(inside);
    h.mock.vault.remove(`${ROOT}/读书笔记`, true);
    await h.until(h.docs.saves.keepOwnVersion());
    const copy = `${ROOT}/读书笔记/深入/三体（我的版本）.md`;
    expect(fileText(h, copy)).toBe('# 三体!');
    expect(h.frame.toast).toBe('已重新创建文件夹「读书笔记」，已另存为「三体（我的版本）.md」');
    expect(h.docs.path).toBe(copy);
  });
});

describe('renames and closing', () => {
  it('says a note outside the workspace cannot be renamed, and its heading renames nothing', async () => {
    const outside = '/home/writer/Downloads/未命名.md';
    h = harness({ files: { [outside]: '' } });
    await h.until(h.docs.openDocument(outside));
    await h.until(h.docs.renames.renameNote(outside, '新名字'));
    expect([h.frame.toast, h.frame.errorBanner]).toEqual(['仅工作空间内的文档可改名', null]);
    h.editor.type('# Title');
    await h.wait(2000);
    expect(h.mock.callsOf('note_rename')).toHaveLength(0);
    expect([h.docs.path, h.frame.errorBanner]).toEqual([outside, null]);
  });

  it('keeps the texts equal when a rename follows a keystroke at once', async () => {
    h = harness({ files, delay: { min: 0, max: 40 }, seed: 9 });
    await h.until(h.docs.openDocument(A));
    h.editor.type('x');
    const renamed = h.docs.renames.renameNote(A, '新名字');
    h.editor.type('y');
    await h.until(renamed);
    await h.wait(2000);
    const to = `${ROOT}/新名字.md`;
    expect(h.docs.path).toBe(to);
    expect(h.mock.documents.get(to)!.text).toBe(h.editor.doc);
    expect(fileText(h, to)).toBe('xy# A\n\nalpha');
    expect(h.frame.errorBanner).toBeNull();
  });

  it('sends doc_save before doc_close when a background tab closes right after switching', async () => {
    h = harness({ files, delay: { min: 0, max: 50 }, seed: 4 });
    await h.until(h.docs.openDocument(A));
    h.editor.type('typed');
    void h.docs.openDocument(B);
    await h.until(h.docs.closeTab(A));
    const order = h.mock.calls.filter((c) => c.args.path === A).map((c) => c.cmd);
    expect(order.slice(-2)).toEqual(['doc_save', 'doc_close']);
    expect(fileText(h, A)).toBe('typed# A\n\nalpha');
    expect(h.docs.tabs.map((t) => t.path)).toEqual([B]);
  });

  it('keeps a tab open whose edits cannot be written', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(A));
    await h.until(h.docs.openDocument(B));
    h.editor.type('b');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    await h.until(h.docs.closeTab(B));
    expect(h.docs.tabs.map((t) => t.path)).toEqual([A, B]);
    expect(h.mock.callsOf('doc_close')).toHaveLength(0);
    expect(h.frame.errorBanner).toBe('文件写入失败: disk full');
  });

  it('opens the neighbour after closing the current tab, or a new note after the last one', async () => {
    h = harness({ files });
    for (const p of [A, B, C]) await h.until(h.docs.openDocument(p));
    await h.until(h.docs.closeTab(C));
    expect(h.docs.path).toBe(B);
    await h.until(h.docs.openDocument(A));
    await h.until(h.docs.closeTab(A));
    expect(h.docs.path).toBe(B);
    await h.until(h.docs.closeTab(B));
    await h.wait(100);
    expect(h.docs.path).toBe(`${ROOT}/未命名.md`);
    expect(h.docs.tabs.map((t) => t.name)).toEqual(['未命名.md']);
  });

  it.each([
    ['the current tab', C],
    ['a tab in the background', A],
  ])('keeps nothing of a note whose tab closed: %s', async (_which, closed) => {
    h = harness({ files });
    for (const p of [A, B, C]) await h.until(h.docs.openDocument(p));
    h.editor.type('typed');
    await h.until(h.docs.closeTab(closed));
    expect(h.docs.tabPaths()).not.toContain(closed);
    expect(h.docs.latestText(closed)).toBe('');
    expect([...h.docs.saves.paths()]).not.toContain(closed);
    expect(h.mock.documents.has(closed)).toBe(false);
    // Opened again, it comes from the native side as a new document.
    const opens = h.mock.callsOf('doc_open').length;
    await h.until(h.docs.openDocument(closed));
    expect(h.mock.callsOf('doc_open')).toHaveLength(opens + 1);
  });

  it.each([
    ['the current tab', C, B],
    ['a tab in the background', A, C],
  ])('asks the engine to collect once a tab closed, with its note let go of: %s', async (_which, closed, shown) => {
    h = harness({ files });
    for (const p of [A, B, C]) await h.until(h.docs.openDocument(p));
    const seen: (string | null)[] = [];
    const release = vi.spyOn(h.mock.memory, 'release').mockImplementation(() => void seen.push(h.docs.path));
    await h.until(h.docs.closeTab(closed));
    expect(seen).toEqual([shown]);
    expect(h.docs.latestText(closed)).toBe('');
    // A tab that stays open (its save failed) lets nothing go.
    h.editor.type('b');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    await h.until(h.docs.closeTab(shown));
    expect(release).toHaveBeenCalledTimes(1);
  });

  it('writes every document with unsaved edits before the window goes', async () => {
    h = harness({ files, delay: { min: 100, max: 300 }, seed: 8 });
    await h.until(h.docs.openDocument(A));
    h.editor.type('1');
    await h.until(h.docs.openDocument(B));
    h.editor.type('2');
    const closing = h.workspace.closeRequested();
    await h.wait(3000);
    expect(h.mock.destroyed).toBe(true);
    expect([fileText(h, A), fileText(h, B)]).toEqual(['1# A\n\nalpha', '2beta']);
  });

  it.each([
    ['into an untitled note', true],
    ['into a window with no note, while the note is made', false],
  ])('names a note after the heading typed %s right before the window goes', async (_what, opened) => {
    const untitled = `${ROOT}/未命名.md`;
    h = harness({ files: opened ? { [untitled]: '' } : {}, delay: { min: 5, max: 20 }, seed: 12 });
    if (opened) await h.until(h.docs.openDocument(untitled));
    h.editor.type('# Field notes');
    await h.until(h.workspace.closeRequested());
    expect(h.mock.destroyed).toBe(true);
    expect(h.mock.vault.exists(untitled)).toBe(false);
    expect(fileText(h, `${ROOT}/Field notes.md`)).toBe('# Field notes');
  });

  it('destroys the window even when the save fails', async () => {
    h = harness({ files });
    await h.until(h.docs.openDocument(A));
    h.editor.type('1');
    h.mock.failNext('doc_save', '文件写入失败: disk full');
    await h.until(h.workspace.closeRequested());
    expect(h.mock.destroyed).toBe(true);
  });
});

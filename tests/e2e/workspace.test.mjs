// The workspace run from the window as a person runs it: real keys through
// the X server, pointer moves through the web view, files checked on disk.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { clipboard, invoke, launch, pressKeys, pressKeysInDialog, sandboxHome, screenshotDir, screenshotScreen, typeText, xdotool } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function shot(b, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await b.saveScreenshot(path.join(screenshotDir, name));
}

// What a person sees of the documents and the tree.
const look = (b) =>
  b.execute(() => ({
    file: document.querySelector('.statusbar .file-name')?.textContent ?? null,
    tabs: [...document.querySelectorAll('.tab')].map((t) => t.title),
    dirty: [...document.querySelectorAll('.tab.dirty')].map((t) => t.title),
    rows: [...document.querySelectorAll('.tree-body .row')].map((r) => r.querySelector('.name')?.textContent ?? ''),
    current: document.querySelector('.tree-body .row.current .name')?.textContent ?? null,
    saved: document.querySelector('.save-dot')?.classList.contains('saved') ?? false,
    toast: document.querySelector('.toast')?.textContent ?? null,
    banner: document.querySelector('.error-banner')?.textContent ?? null,
    editor: document.querySelector('.editor-pane .cm-content')?.cmTile?.root?.view?.state.doc.toString() ?? null,
  }));

async function until(b, test, what, timeout = 8000) {
  let last;
  try {
    await b.waitUntil(async () => test((last = await look(b))), { timeout, interval: 100 });
  } catch {
    assert.fail(`${what}: ${JSON.stringify(last)}`);
  }
  return last;
}

const row = (b, name) =>
  b.$(`//div[contains(concat(" ", @class, " "), " row ")][.//span[contains(concat(" ", @class, " "), " name ") and text()="${name}"]]`);

// The cursor at the end of the editor's text, the keyboard in the editor.
const focusEditorEnd = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });

// Chinese text goes in the way it does without an input method: pasted
// with Ctrl+V (typing it with remapped key codes loses characters under load).
async function paste(display, text) {
  await clipboard(display, 'UTF8_STRING', text);
  await pressKeys(display, 'ctrl+v');
}

const seed = (root, files) => {
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    writeFileSync(path.join(root, rel), text);
  }
};

describe('the workspace in the real window', () => {
  let app;
  let home;
  let ws;
  const file = (rel) => path.join(ws, rel);
  const read = (rel) => readFileSync(file(rel), 'utf8');

  before(async () => {
    home = sandboxHome();
    ws = path.join(home.root, 'Documents', 'quillnest');
    seed(ws, {
      '读书笔记/三体.md': '# 三体\n\n## 第一部\n\n正文\n\n## 第二部\n',
      '读书笔记/深入/附录.md': '附录',
      'projects/plan.md': '# Plan\n',
      'projects/长文.md': Array.from({ length: 12 }, (_, i) => `## 第${i + 1}章\n\n${'很长的一段正文。'.repeat(40)}\n`).join('\n'),
      '周报.md': '# 周报\n',
    });
    app = await launch({ home });
    await app.browser.$('.tree-body .row').waitForExist({ timeout: 15000 });
  });
  after(async () => {
    await app?.stop();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  it('creates a note from the rail, saves what was typed, and names it after its heading', async () => {
    const b = app.browser;
    await b.$('button[title="新增文档"]').click();
    await until(b, (s) => s.file === '未命名.md', 'the new note is current');
    await focusEditorEnd(b);
    await typeText(app.display, '# ');
    await paste(app.display, '第一篇笔记');
    await typeText(app.display, '\nEnglish ');
    await paste(app.display, '与中文混排。');
    await until(b, (s) => s.file === '第一篇笔记.md' && s.saved, 'renamed after its heading and saved', 10000);
    assert.equal(read('第一篇笔记.md'), '# 第一篇笔记\nEnglish 与中文混排。');
    assert.equal(existsSync(file('未命名.md')), false);
  });

  it('renames from the status bar and from the tree', async () => {
    const b = app.browser;
    await b.$('.statusbar .file-name').doubleClick();
    await b.$('.rename-field').waitForExist({ timeout: 3000 });
    await pressKeys(app.display, 'ctrl+a');
    await paste(app.display, '改名一次');
    await pressKeys(app.display, 'Return');
    await until(b, (s) => s.file === '改名一次.md' && s.rows.includes('改名一次'), 'renamed from the status bar');
    assert.equal(read('改名一次.md'), '# 第一篇笔记\nEnglish 与中文混排。');

    await row(b, '周报').doubleClick();
    await b.$('.tree-body input.rename').waitForExist({ timeout: 3000 });
    await pressKeys(app.display, 'ctrl+a');
    await typeText(app.display, 'weekly');
    await pressKeys(app.display, 'Return');
    await until(b, (s) => s.rows.includes('weekly') && !s.rows.includes('周报'), 'renamed in the tree');
    assert.equal(read('weekly.md'), '# 周报\n');
  });

  it('moves a note into a folder with real pointer moves', async () => {
    const b = app.browser;
    const source = await row(b, '改名一次');
    const target = await row(b, 'projects');
    await b
      .action('pointer')
      .move({ origin: source })
      .down({ button: 0 })
      .move({ origin: source, x: 3, y: 0 })
      .move({ origin: source, x: 12, y: 4 })
      .move({ origin: target, x: -10 })
      .pause(100)
      .move({ origin: target })
      .pause(150)
      .perform(true);
    const during = await b.execute(() => ({
      ghost: document.querySelector('.ghost')?.textContent?.trim() ?? null,
      drop: document.querySelector('.row.drop .name')?.textContent ?? null,
    }));
    await shot(b, 'workspace-drag.png');
    await b.action('pointer').move({ origin: target }).up({ button: 0 }).perform();
    assert.deepEqual(during, { ghost: '改名一次', drop: 'projects' });
    await until(b, (s) => s.toast === '已移动到 projects/', 'the move toast');
    assert.equal(read('projects/改名一次.md'), '# 第一篇笔记\nEnglish 与中文混排。');
    assert.equal(existsSync(file('改名一次.md')), false);
  });

  it('indents each row 14 px a folder level from 8 px, and closes its menus with Escape', async () => {
    const b = app.browser;
    const rows = await b.execute(() =>
      [...document.querySelectorAll('.tree-body .row')].map((r) => {
        const key = r.dataset.dropKey;
        const levels = key.split('/').filter(Boolean).length;
        return {
          name: r.querySelector('.name').textContent,
          depth: r.classList.contains('dir') ? levels - 1 : levels,
          inset: Math.round(r.firstElementChild.getBoundingClientRect().left - r.getBoundingClientRect().left),
        };
      }),
    );
    assert.deepEqual(
      rows.map((r) => [r.name, r.inset]),
      rows.map((r) => [r.name, 8 + 14 * r.depth]),
    );
    assert.ok(rows.some((r) => r.name === '附录' && r.inset === 36), JSON.stringify(rows));

    const note = await row(b, '三体');
    await note.moveTo();
    await note.$('button.more').click();
    await b.$('.context-menu').waitForExist({ timeout: 3000 });
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await b.$('.context-menu').isExisting()), { timeout: 3000, timeoutMsg: 'Escape left the context menu open' });
    await b.$('button[title="工作空间操作"]').click();
    await b.$('.ws-menu').waitForExist({ timeout: 3000 });
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await b.$('.ws-menu').isExisting()), { timeout: 3000, timeoutMsg: 'Escape left the workspace menu open' });
  });

  it('archives a note from the context menu and releases it from the status bar', async () => {
    const b = app.browser;
    const plan = await row(b, 'plan');
    await plan.moveTo();
    await plan.$('button.more').click();
    await b.$('.context-menu').waitForExist({ timeout: 3000 });
    await shot(b, 'workspace-context-menu.png');
    await b.$('//div[contains(@class,"context-menu")]/button[text()="存档"]').click();
    await until(b, (s) => s.toast === '已存档「plan」' && s.rows.includes('Archive'), 'archived');
    assert.equal(read('Archive/plan.md'), '# Plan\n');

    await row(b, 'plan').click();
    await until(b, (s) => s.file === 'plan.md', 'the archived note is open');
    const mode = await b.execute(() => document.querySelector('.main').classList.contains('mode-preview'));
    assert.equal(mode, true, 'an archived note is shown in preview mode');
    await b.$('button[title="存档文档只读 · 点击释放为可编辑"]').click();
    await until(b, (s) => s.toast === '已释放「plan」', 'released');
    assert.equal(read('plan.md'), '# Plan\n');
    assert.equal(existsSync(file('Archive/plan.md')), false);
  });

  it('finds a note with the keyboard', async () => {
    const b = app.browser;
    await pressKeys(app.display, 'ctrl+k');
    await b.$('.search input').waitForExist({ timeout: 3000 });
    await paste(app.display, '读书');
    await b.$('.search .result').waitForExist({ timeout: 3000 });
    const results = await b.execute(() => [...document.querySelectorAll('.search .result .name')].map((e) => e.textContent));
    assert.deepEqual(results, ['读书笔记', '读书笔记/三体.md', '读书笔记/深入', '读书笔记/深入/附录.md']);
    await pressKeys(app.display, 'Down');
    await shot(b, 'workspace-search.png');
    await pressKeys(app.display, 'Return');
    await until(b, (s) => s.file === '三体.md' && s.current === '三体', 'the chosen note is open');
    assert.equal(await b.$('.search').isExisting(), false);
  });

  it('shows each tab with its own outline, cursor and scroll place', async () => {
    const b = app.browser;
    // Where the text stands: the distance of line 41 (第11章) from the top of
    // the scroller, or of the first line when the note is shorter. (The
    // scroll offset alone differs with the heights the editor estimates for
    // lines it has not drawn.)
    const place = () =>
      b.execute(() => {
        const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
        const line = view.state.doc.line(Math.min(41, view.state.doc.lines));
        return {
          outline: [...document.querySelectorAll('.outline .heading .text')].map((e) => e.textContent),
          cursor: document.querySelector('.statusbar .cursor').textContent,
          top: Math.round(view.coordsAtPos(line.from).top - view.scrollDOM.getBoundingClientRect().top),
        };
      });
    await b.$('button[title="大纲"]').click();
    await row(b, '长文').click();
    await until(b, (s) => s.file === '长文.md', 'the long note is open');
    await b.$('//div[contains(@class,"outline")]//button[@title="第11章"]').click();
    await b.waitUntil(async () => (await place()).cursor === '41:1', { timeout: 3000 });
    await sleep(800); // the smooth scroll
    const long = await place();
    assert.ok(long.top < 700, `line 41 shown: ${long.top}`);
    assert.equal(long.outline.length, 12);

    const scrollTop = () => b.execute(() => document.querySelector('.editor-pane .cm-scroller').scrollTop);
    await row(b, '附录').click();
    await until(b, (s) => s.file === '附录.md', 'a note shown for the first time');
    await sleep(300);
    assert.deepEqual([(await place()).cursor, await scrollTop()], ['1:1', 0]);
    await b.$('.tab[title="三体.md"]').click();
    await until(b, (s) => s.file === '三体.md', 'back on 三体');
    await sleep(300);
    const short = await place();
    assert.deepEqual([short.outline, short.cursor], [['三体', '第一部', '第二部'], '1:1']);
    assert.equal(await scrollTop(), 0);
    await b.$('.tab[title="长文.md"]').click();
    await until(b, (s) => s.file === '长文.md', 'back on the long note');
    await sleep(300);
    const back = await place();
    assert.equal(back.cursor, '41:1');
    assert.equal(back.outline.length, 12);
    assert.ok(Math.abs(back.top - long.top) < 20, `line 41 back at ${back.top}, left at ${long.top}`);
    await b.$('button[title="大纲"]').click();
    await b.$('.tab[title="三体.md"]').click();
    await until(b, (s) => s.file === '三体.md', '三体 is current again');
  });

  it('closes a background tab with unsaved typing and finds the typing on disk', async () => {
    const b = app.browser;
    await focusEditorEnd(b);
    await paste(app.display, '后台标签的字');
    await until(b, (s) => s.editor.endsWith('后台标签的字'), 'every key reached the editor');
    // Straight to another tab and close this one before its save is due.
    await b.execute(() => {
      const tabs = [...document.querySelectorAll('.tab')];
      tabs.find((t) => t.title !== '三体.md').click();
    });
    await b.execute(() => document.querySelector('.tab[title="三体.md"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    await until(b, (s) => !s.tabs.includes('三体.md'), 'the tab is closed');
    assert.equal(read('读书笔记/三体.md'), '# 三体\n\n## 第一部\n\n正文\n\n## 第二部\n后台标签的字');
  });

  it('deletes a folder with the dialog, moving its contents up first', async () => {
    const b = app.browser;
    const folder = await row(b, '读书笔记');
    await folder.moveTo();
    await folder.$('button.more').click();
    await b.$('//div[contains(@class,"context-menu")]/button[text()="删除"]').click();
    await b.$('.dialog-mask .dialog-card').waitForExist({ timeout: 3000 });
    const text = await b.$('.dialog-mask .dialog-card').getText();
    assert.match(text, /删除文件夹「读书笔记」？/);
    assert.match(text, /该文件夹包含 2 篇文档、1 个子文件夹。/);
    await shot(b, 'workspace-folder-dialog.png');
    await b.$('//div[contains(@class,"card")]//button[text()="移出到上层"]').click();
    await until(b, (s) => !s.rows.includes('读书笔记') && s.rows.includes('三体') && s.rows.includes('深入'), 'moved up, folder gone');
    assert.equal(existsSync(file('读书笔记')), false);
    assert.equal(read('深入/附录.md'), '附录');
    assert.ok(read('三体.md').endsWith('后台标签的字'));
  });

  it('shows the tree, tabs and dialogs in the dark scheme', async () => {
    const b = app.browser;
    await b.$('button[title="亮 / 暗"]').click();
    await b.waitUntil(() => b.execute(() => document.documentElement.dataset.theme === 'dark'), { timeout: 3000 });
    await row(b, '深入').moveTo();
    await shot(b, 'workspace-dark.png');
    const folder = await row(b, '深入');
    await folder.$('button.more').click();
    await b.$('//div[contains(@class,"context-menu")]/button[text()="删除"]').click();
    await b.$('.dialog-mask .dialog-card').waitForExist({ timeout: 3000 });
    await shot(b, 'workspace-folder-dialog-dark.png');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await b.$('.dialog-mask').isExisting()), { timeout: 3000 });
    assert.equal(existsSync(file('深入/附录.md')), true, 'Escape deleted nothing');
    await b.$('button[title="亮 / 暗"]').click();
  });

  it('quits from the menu with unsaved typing, writes it, and reopens the last note at the next start', async () => {
    let b = app.browser;
    await row(b, 'weekly').click();
    await until(b, (s) => s.file === 'weekly.md', 'weekly is open');
    await focusEditorEnd(b);
    await paste(app.display, '退出前');
    await pressKeys(app.display, 'ctrl+q');
    await b.waitUntil(() => b.execute(() => 1).then(() => false, () => true), { timeout: 8000 });
    assert.equal(read('weekly.md'), '# 周报\n退出前');
    await app.stop();

    app = await launch({ home });
    b = app.browser;
    await until(
      b,
      (s) => s.file === 'weekly.md' && s.editor === '# 周报\n退出前' && s.current === 'weekly',
      'the last note is back',
      15000,
    );
  });
});

// The page's web process of a run, found by the sandboxed home in its environment.
function webProcessOf(home) {
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const env = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
      if (env.includes(`HOME=${home}`) && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) return Number(pid);
    } catch {
      // gone, or not ours
    }
  }
  return null;
}

// Starts a close from the page whose script then never returns.
const closeAndHang = (b) =>
  b.execute(() => {
    setTimeout(() => {
      window.__QUILLNEST__.window.close();
      for (const end = Date.now() + 60_000; Date.now() < end; );
    }, 50);
  });

describe('a workspace with links back up its folders', () => {
  it('shows each folder once, with nothing in the banner', async () => {
    const home = sandboxHome();
    const ws = path.join(home.root, 'Documents', 'quillnest');
    seed(ws, { 'd/n.md': '# n\n', 'top.md': '# top\n' });
    symlinkSync('.', path.join(ws, 'loop'));
    symlinkSync('..', path.join(ws, 'd', 'up'));
    const app = await launch({ home });
    const b = app.browser;
    try {
      const shown = await until(b, (s) => s.rows.includes('top') && s.rows.includes('你好，写作者'), 'the tree', 15000);
      assert.deepEqual([shown.rows, shown.banner], [['d', 'n', 'top', '你好，写作者'], null]);
      // Listed again (as every change does), it stays so.
      assert.equal((await invoke(b, 'vault_list')).value.length, 4);
      await shot(b, 'workspace-link-cycle.png');
    } finally {
      await app.stop();
      rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    }
  });
});

async function noteWithUnsavedEdit(b, dir) {
  mkdirSync(dir, { recursive: true });
  const note = path.join(dir, 'hung.md');
  writeFileSync(note, 'start');
  assert.equal((await invoke(b, 'doc_open', { path: note })).ok, true);
  assert.equal((await invoke(b, 'doc_edit', { path: note, edits: [{ start: 5, end: 5, insert: ' typed' }] })).ok, true);
  return note;
}

async function timeToWrite(note) {
  const asked = Date.now();
  for (let i = 0; i < 100 && readFileSync(note, 'utf8') === 'start'; i++) await sleep(100);
  return Date.now() - asked;
}

// The native folder dialog, as a person uses it: it opens beside the
// workspace, and a path typed or pasted into its location field is the
// folder chosen, with Enter or its "打开" button.
describe('the workspace picker', () => {
  let app;
  let home;
  const docs = () => path.join(home.root, 'Documents');
  const names = { '/': 'slash', '-': 'minus', '.': 'period', _: 'underscore', ' ': 'space' };
  const keysOf = (text) => [...text].map((c) => names[c] ?? c);
  const shown = (b) => b.execute(() => ({ root: document.querySelector('.tree-panel .foot .root')?.textContent, rows: [...document.querySelectorAll('.tree-body .row .name')].map((e) => e.textContent) }));
  const picked = async (b, folder, note) => {
    let last;
    try {
      await b.waitUntil(async () => (last = await shown(b)).root === folder && last.rows.includes(note), { timeout: 10000, interval: 100 });
    } catch {
      assert.fail(`the workspace did not become ${folder}: ${JSON.stringify(last)}`);
    }
  };
  const openPicker = async (b) => {
    await b.$('.tree-panel .foot .root').click();
    await pressKeysInDialog(app.display, 'ctrl+l');
  };
  // The pointer on the dialog's "打开", at the right end of its button row.
  const pressOpen = async () => {
    const windows = (await xdotool(app.display, ['search', '--onlyvisible', '--class', 'quillnest'])).split('\n').filter(Boolean);
    const geometry = await xdotool(app.display, ['getwindowgeometry', '--shell', windows.at(-1)]);
    const g = Object.fromEntries(geometry.trim().split('\n').map((l) => l.split('=')));
    await xdotool(app.display, ['mousemove', String(+g.X + +g.WIDTH - 50), String(+g.Y + +g.HEIGHT - 22), 'click', '1']);
  };

  before(async () => {
    home = sandboxHome();
    seed(path.join(docs(), 'quillnest'), { '起点.md': '# 起点\n' });
    // Folders whose names the location field completes on its own.
    seed(path.join(docs(), 'other'), { '其他.md': '# 其他\n', 'sub/深处.md': '# 深处\n' });
    seed(path.join(docs(), 'second'), { '第二.md': '# 第二\n', 'drafts/草稿.md': '# 草稿\n' });
    seed(path.join(docs(), '笔记 2024'), { '年度.md': '# 年度\n' });
    app = await launch({ home });
    await app.browser.$('.tree-body .row').waitForExist({ timeout: 15000 });
  });
  after(async () => {
    await app?.stop();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  it('starts in the workspace’s folder and takes a path typed, chosen with "打开", or pasted', async () => {
    const b = app.browser;
    // A name typed alone is taken in the folder the dialog starts in.
    await openPicker(b);
    await sleep(500);
    await screenshotScreen(app.display, path.join(screenshotDir, 'workspace-picker.png'));
    await pressKeysInDialog(app.display, ...keysOf('other'));
    await sleep(500);
    await pressKeysInDialog(app.display, 'Return');
    await picked(b, path.join(docs(), 'other'), '其他');

    await openPicker(b);
    await pressKeysInDialog(app.display, ...keysOf(path.join(docs(), 'second')));
    await sleep(500);
    await pressOpen();
    await picked(b, path.join(docs(), 'second'), '第二');

    await openPicker(b);
    await clipboard(app.display, 'UTF8_STRING', path.join(docs(), '笔记 2024'));
    await pressKeysInDialog(app.display, 'ctrl+a', 'ctrl+v');
    await sleep(500);
    await pressKeysInDialog(app.display, 'Return');
    await picked(b, path.join(docs(), '笔记 2024'), '年度');
    assert.equal(JSON.parse(readFileSync(path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop', 'workspace.json'), 'utf8')).path, path.join(docs(), '笔记 2024'));
  });
});

describe('a page that stops answering', () => {
  it('does not keep the window open after its web process died', async () => {
    const app = await launch();
    try {
      const note = await noteWithUnsavedEdit(app.browser, path.join(app.home.root, 'Documents', 'quillnest'));
      await closeAndHang(app.browser);
      // Kill only once the close has reached the native side, which under load can take seconds.
      const appLog = path.join(app.home.env.XDG_DATA_HOME, 'com.quillnest.desktop/logs/quillnest.log');
      for (let i = 0; i < 200 && !readFileSync(appLog, 'utf8').includes('关闭窗口：等页面保存后关闭'); i++) await sleep(50);
      process.kill(webProcessOf(app.home.root), 'SIGKILL');
      const after = await timeToWrite(note);
      assert.equal(readFileSync(note, 'utf8'), 'start typed');
      assert.ok(after < 3000, `closed ${after} ms after the web process died`);
    } finally {
      await app.stop();
    }
  });

  it('does not keep the window open, and what it sent is written', async () => {
    const app = await launch();
    try {
      const note = await noteWithUnsavedEdit(app.browser, path.join(app.home.root, 'Documents', 'quillnest'));
      await closeAndHang(app.browser);
      const after = await timeToWrite(note);
      assert.equal(readFileSync(note, 'utf8'), 'start typed');
      assert.ok(after >= 4000 && after < 9000, `closed ${after} ms after the request`);
    } finally {
      await app.stop();
    }
  });
});

// Nothing the user typed or stored is lost or scrambled: typing into a window
// with no note, renames racing the title, files changed by other programs.
// Real keys through the X server, files checked on disk.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch, sandboxHome, screenshotDir, typeText } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function shot(b, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await b.saveScreenshot(path.join(screenshotDir, name));
}

// What a person sees: the note's name, its tabs, the save dot, the editor
// with its cursor, the banner and the dialog.
const look = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content')?.cmTile?.root?.view;
    return {
      file: document.querySelector('.statusbar .file-name')?.textContent ?? null,
      tabs: [...document.querySelectorAll('.tab')].map((t) => t.title),
      saved: document.querySelector('.save-dot')?.classList.contains('saved') ?? false,
      banner: document.querySelector('.error-banner')?.textContent ?? null,
      toast: document.querySelector('.toast')?.textContent ?? null,
      dialog: document.querySelector('.outside-change')?.textContent ?? null,
      editor: view?.state.doc.toString() ?? null,
      cursor: view?.state.selection.main.head ?? null,
    };
  });

async function until(b, test, what, timeout = 10000) {
  let last;
  try {
    await b.waitUntil(async () => test((last = await look(b))), { timeout, interval: 100 });
  } catch {
    assert.fail(`${what}: ${JSON.stringify(last)}`);
  }
  return last;
}

const focusEditorEnd = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });

describe('what the user typed and stored, in the real window', () => {
  let app;
  let home;
  let ws;
  const file = (name) => path.join(ws, name);
  const read = (name) => readFileSync(file(name), 'utf8');

  before(async () => {
    home = sandboxHome();
    ws = path.join(home.root, 'Documents', 'quillnest');
    mkdirSync(ws, { recursive: true });
    writeFileSync(file('plan.md'), '# Plan');
    // The welcome note was seen before: the window starts with no note.
    const data = path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop');
    mkdirSync(data, { recursive: true });
    writeFileSync(path.join(data, 'welcome-seeded'), '1');
    app = await launch({ home });
    await app.browser.$('.tree-body .row').waitForExist({ timeout: 15000 });
  });
  after(async () => {
    await app?.stop();
  });

  it('keeps every key typed into a window with no note, in order, and names the note after its heading', async () => {
    const b = app.browser;
    const start = await look(b);
    assert.deepEqual([start.tabs, start.editor], [[], ''], 'no note is open');
    await b.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.focus());
    await typeText(app.display, '# Weekly notes', 40);
    const done = await until(b, (s) => s.file === 'Weekly notes.md' && s.saved, 'named after the heading and saved');
    assert.equal(read('Weekly notes.md'), '# Weekly notes');
    assert.equal(done.editor, '# Weekly notes');
    assert.equal(done.cursor, '# Weekly notes'.length, 'the cursor stays where the typing left it');
    await typeText(app.display, '\nnext', 40);
    await until(b, (s) => s.saved && s.editor === '# Weekly notes\nnext', 'more typing lands after it');
    assert.equal(read('Weekly notes.md'), '# Weekly notes\nnext');
    assert.equal(existsSync(file('未命名.md')), false);
    assert.equal((await look(b)).banner, null);
    await shot(b, 'keeping-untitled.png');
  });

  it('lets a rename by hand win over the title that follows it', async () => {
    const b = app.browser;
    await b.$('button[title="新增文档"]').click();
    await until(b, (s) => s.file === '未命名.md', 'a new note is current');
    await focusEditorEnd(b);
    await typeText(app.display, '# Alpha', 20);
    await until(b, (s) => s.editor === '# Alpha', 'the heading is in the editor');
    // Straight to the status bar's rename field (its text selected), open
    // well within the title's 800 ms.
    const typed = Date.now();
    await b.execute(() =>
      document.querySelector('.statusbar .file-name').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
    );
    await b.waitUntil(() => b.execute(() => document.activeElement?.classList.contains('rename-field')), {
      timeout: 700,
      interval: 20,
    });
    assert.ok(Date.now() - typed < 750, `the rename field opened ${Date.now() - typed} ms after the heading`);
    await typeText(app.display, 'Mine\n', 20);
    await sleep(2500);
    const s = await until(b, (s) => s.file === 'Mine.md' && s.saved, 'the hand rename stands');
    assert.equal(s.banner, null);
    assert.equal(read('Mine.md'), '# Alpha');
    assert.equal(existsSync(file('Alpha.md')), false);
  });

  it('lets a delete win over the title that follows it, with no error', async () => {
    const b = app.browser;
    await b.$('button[title="新增文档"]').click();
    const { file: created } = await until(b, (s) => s.file?.startsWith('未命名'), 'a new note is current');
    const row = await b.$('.tree-body .row.current');
    await row.moveTo();
    await row.$('button.more').click();
    await b.$('//div[contains(@class,"context-menu")]/button[text()="删除"]').click();
    const confirm = await b.$('.tree-body .row.current .confirm button.danger');
    await confirm.waitForExist({ timeout: 3000 });
    // The delete is asked for; the heading is typed; the delete is confirmed at once.
    await focusEditorEnd(b);
    await typeText(app.display, '# Beta', 20);
    await until(b, (s) => s.editor === '# Beta', 'the heading is in the editor');
    const typed = Date.now();
    await b.execute(() => document.querySelector('.tree-body .row .confirm button.danger').click());
    assert.ok(Date.now() - typed < 750, `the delete was confirmed ${Date.now() - typed} ms after the heading`);
    await sleep(2500);
    const s = await look(b);
    assert.equal(s.banner, null, 'no error for a rename nobody asked for');
    assert.equal(existsSync(file(created)), false);
    assert.equal(existsSync(file('Beta.md')), false);
  });

  it('keeps a delete question on its row while the heading typed meanwhile waits to rename the note', async () => {
    const b = app.browser;
    await b.$('button[title="新增文档"]').click();
    const { file: created } = await until(b, (s) => s.file?.startsWith('未命名'), 'a new note is current');
    const row = await b.$('.tree-body .row.current');
    await row.moveTo();
    await row.$('button.more').click();
    await b.$('//div[contains(@class,"context-menu")]/button[text()="删除"]').click();
    await b.$('.tree-body .row.current .confirm').waitForExist({ timeout: 3000 });
    await focusEditorEnd(b);
    await typeText(app.display, '# Gamma', 20);
    await until(b, (s) => s.editor === '# Gamma' && s.saved, 'the heading is typed and saved');
    await sleep(1500);
    const asking = () => b.execute(() => document.querySelector('.tree-body .row.confirming .name')?.textContent ?? null);
    assert.equal(await asking(), created.replace(/\.md$/, ''), 'the question stays on the row asked for');
    assert.equal(existsSync(file(created)), true);
    await b.$('.tree-body .row.confirming .confirm button:not(.danger)').click();
    await until(b, (s) => s.file === 'Gamma.md', 'the rename follows once answered');
    assert.equal(read('Gamma.md'), '# Gamma');
    assert.equal(await asking(), null);
  });

  it('never writes over a change another program made, and offers both versions', async () => {
    const b = app.browser;
    await b.$('//div[contains(concat(" ", @class, " "), " row ")][.//span[text()="plan"]]').click();
    await until(b, (s) => s.file === 'plan.md', 'plan is open');
    await focusEditorEnd(b);
    await typeText(app.display, '\nmine', 30);
    await until(b, (s) => s.saved, 'saved once');
    assert.equal(read('plan.md'), '# Plan\nmine');

    writeFileSync(file('plan.md'), '# Plan\ntheirs, from another program\n');
    await typeText(app.display, ' again', 30);
    const asked = await until(b, (s) => s.dialog !== null, 'the save asks what to keep');
    assert.match(asked.dialog, /「plan\.md」已在外部修改/);
    assert.equal(read('plan.md'), '# Plan\ntheirs, from another program\n', 'the other program\'s text stays');
    await b.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await shot(b, 'keeping-outside-change.png');

    await b.$('//div[contains(@class,"outside-change")]//button[text()="另存我的版本"]').click();
    const kept = await until(b, (s) => s.dialog === null && s.file === 'plan（我的版本）.md' && s.saved, 'kept beside it');
    assert.equal(read('plan（我的版本）.md'), '# Plan\nmine again');
    assert.equal(read('plan.md'), '# Plan\ntheirs, from another program\n');
    assert.equal(kept.toast, '已另存为「plan（我的版本）.md」');

    // Once more, and this time the other program's version is taken.
    writeFileSync(file('plan（我的版本）.md'), 'changed outside again');
    await focusEditorEnd(b);
    await typeText(app.display, '!', 30);
    await until(b, (s) => s.dialog !== null, 'asked again');
    await b.$('//div[contains(@class,"outside-change")]//button[text()="载入外部版本"]').click();
    const loaded = await until(b, (s) => s.dialog === null && s.editor === 'changed outside again', 'the outside version is shown');
    assert.equal(loaded.saved, true);
    assert.equal(read('plan（我的版本）.md'), 'changed outside again');
    await focusEditorEnd(b);
    await typeText(app.display, ' +', 30);
    await until(b, (s) => s.saved && s.editor === 'changed outside again +', 'typing goes on in it');
    assert.equal(read('plan（我的版本）.md'), 'changed outside again +');
    assert.equal((await look(b)).banner, null);
  });

  it('writes a note whose folder another program removed into that folder made again', async () => {
    const b = app.browser;
    mkdirSync(file('journal/2024'), { recursive: true });
    writeFileSync(file('journal/2024/day.md'), 'day one');
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [file('journal/2024/day.md')] });
    await until(b, (s) => s.file === 'day.md' && s.editor === 'day one', 'the note is open');
    rmSync(file('journal'), { recursive: true });
    await focusEditorEnd(b);
    await typeText(app.display, ', kept', 30);
    const s = await until(b, (s) => s.saved && s.toast !== null, 'saved, and the user told');
    await shot(b, 'keeping-folder-made-again.png');
    assert.equal(s.toast, '已重新创建文件夹「journal」并保存');
    assert.equal(s.banner, null);
    assert.equal(read('journal/2024/day.md'), 'day one, kept');
  });
});

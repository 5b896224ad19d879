// A workspace of a few years of notes in the real window: the note the user
// created, renamed, moved or imported last is in the tree and in the search.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { dragFiles, dragSource } from './drag.mjs';
import { clipboard, launch, pressKeys, sandboxHome, screenshotDir, typeText } from './harness.mjs';

const FOLDERS = 25;
const PER_FOLDER = 100;

async function until(b, read, test, what, timeout = 10000) {
  let last;
  try {
    await b.waitUntil(async () => test((last = await read())), { timeout, interval: 100 });
  } catch {
    assert.fail(`${what}: ${JSON.stringify(last)}`);
  }
  return last;
}

// The current note as the tree shows it: its row, scrolled into view.
const currentRow = (b) =>
  b.execute(() => ({
    file: document.querySelector('.statusbar .file-name')?.textContent ?? null,
    row: document.querySelector('.tree-body .row.current .name')?.textContent ?? null,
  }));

// What the note search lists for a query typed into it (pasted, as Chinese
// text goes in without an input method); the search is closed again.
async function search(app, query) {
  const b = app.browser;
  await pressKeys(app.display, 'ctrl+k');
  await b.$('.search input').waitForExist({ timeout: 3000 });
  await clipboard(app.display, 'UTF8_STRING', query);
  await pressKeys(app.display, 'ctrl+v');
  const results = await until(
    b,
    () => b.execute(() => [...document.querySelectorAll('.search .result .name')].map((e) => e.textContent)),
    (r) => r.length > 0,
    `results for ${query}`,
  );
  await pressKeys(app.display, 'Escape');
  await b.$('.search').waitForExist({ reverse: true, timeout: 3000 });
  return results;
}

describe('a workspace of more than 2,000 entries in the real window', () => {
  let app;
  let home;
  let ws;

  before(async () => {
    home = sandboxHome();
    ws = path.join(home.root, 'Documents', 'quillnest');
    for (let f = 0; f < FOLDERS; f++) {
      const dir = path.join(ws, `年份 ${String(f).padStart(2, '0')}`);
      mkdirSync(dir, { recursive: true });
      for (let n = 0; n < PER_FOLDER; n++) writeFileSync(path.join(dir, `笔记 ${n}.md`), `# 笔记 ${n}\n`);
    }
    app = await launch({ home });
    await app.browser.$('.tree-body .row').waitForExist({ timeout: 30000 });
  });
  after(async () => {
    await app?.stop();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  it('lists every entry', async () => {
    const count = await app.browser.executeAsync((done) =>
      window.__QUILLNEST__.invoke('vault_list', {}).then((list) => done(list.length)),
    );
    assert.equal(count, FOLDERS * (PER_FOLDER + 1) + 1); // the welcome note too
  });

  it('shows a note created from the rail in the tree and the search', async () => {
    const b = app.browser;
    await b.$('button[title="新增文档"]').click();
    await until(b, () => currentRow(b), (s) => s.file === '未命名.md' && s.row === '未命名', 'the new note in the tree');
    assert.deepEqual(await search(app, '未命名'), ['未命名.md']);
  });

  // Nothing watches the folder: the tree's listing lacks the note, and the
  // search finds it in the listing it fetches on opening.
  it('finds a note written to the folder behind its back', async () => {
    writeFileSync(path.join(ws, '年份 03', '外来的笔记.md'), '# 外来\n');
    assert.deepEqual(await search(app, '外来'), ['年份 03/外来的笔记.md']);
  });

  it('shows the renamed note in the tree and the search', async () => {
    const b = app.browser;
    await b.$('.statusbar .file-name').doubleClick();
    await b.$('.rename-field').waitForExist({ timeout: 3000 });
    await pressKeys(app.display, 'ctrl+a');
    await typeText(app.display, 'zz-last');
    await pressKeys(app.display, 'Return');
    await until(b, () => currentRow(b), (s) => s.file === 'zz-last.md' && s.row === 'zz-last', 'the renamed note in the tree');
    assert.deepEqual(await search(app, 'zz-last'), ['zz-last.md']);
    assert.equal(existsSync(path.join(ws, 'zz-last.md')), true);
  });

  it('shows the note dragged into a folder in the tree and the search', async () => {
    const b = app.browser;
    // The last rows of the tree: the last folder's notes, then the new note.
    const source = await b.$('.tree-body .row.current');
    const target = await b.$('//div[contains(concat(" ", @class, " "), " row ")][.//span[contains(concat(" ", @class, " "), " name ") and text()="笔记 90"]]');
    await b
      .action('pointer')
      .move({ origin: source })
      .down({ button: 0 })
      .move({ origin: source, x: 3, y: 0 })
      .move({ origin: source, x: 12, y: -4 })
      .move({ origin: target, x: -10 })
      .pause(100)
      .move({ origin: target })
      .pause(150)
      .up({ button: 0 })
      .perform();
    await until(b, () => currentRow(b), (s) => s.row === 'zz-last', 'the moved note in the tree');
    assert.deepEqual(await search(app, 'zz-last'), ['年份 24/zz-last.md']);
    assert.equal(existsSync(path.join(ws, '年份 24', 'zz-last.md')), true);
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'large-workspace.png'));
  });

  // The results panel outlives an emptied query, hidden with its rows.
  it('shows nothing while the search is emptied and the next query from its first result', async () => {
    const b = app.browser;
    const panel = () =>
      b.execute(() => {
        const results = document.querySelector('.search .results');
        const viewport = document.querySelector('.search .result-rows');
        return {
          visible: results !== null && getComputedStyle(results).visibility === 'visible' && results.offsetHeight > 8,
          names: [...document.querySelectorAll('.search .result .name')].map((e) => e.textContent),
          scrolled: viewport?.scrollTop ?? 0,
          empty: document.querySelector('.search .empty')?.textContent ?? null,
        };
      });
    const typed = async (query) => {
      await pressKeys(app.display, 'ctrl+a');
      await clipboard(app.display, 'UTF8_STRING', query);
      await pressKeys(app.display, 'ctrl+v');
    };
    await pressKeys(app.display, 'ctrl+k');
    await b.$('.search input').waitForExist({ timeout: 3000 });
    await typed('笔记 1');
    const first = await until(b, panel, (p) => p.visible && p.names.length > 0, 'results for 笔记 1');
    await b.execute(() => {
      const viewport = document.querySelector('.search .result-rows');
      viewport.scrollTop = viewport.scrollHeight;
    });
    await until(b, panel, (p) => p.scrolled > 0 && p.names[0] !== first.names[0], 'the results scrolled to their end');

    await pressKeys(app.display, 'ctrl+a', 'BackSpace');
    await until(b, panel, (p) => !p.visible, 'no results shown for the emptied search');

    // Emptied again at the top, it stays there.
    for (const query of ['笔记 2', '笔记 3']) {
      const expected = await b.executeAsync(
        (query, done) =>
          window.__QUILLNEST__.invoke('vault_list', {}).then((list) => done(list.map((e) => e.rel).filter((r) => r.includes(query)))),
        query,
      );
      await typed(query);
      const next = await until(b, panel, (p) => p.visible && p.names[0] === expected[0], `results for ${query} from the first`);
      assert.equal(next.scrolled, 0);
      assert.deepEqual(next.names, expected.slice(0, next.names.length));
      await pressKeys(app.display, 'ctrl+a', 'BackSpace');
      await until(b, panel, (p) => !p.visible, `no results shown once ${query} is emptied`);
    }

    await typed('无此笔记');
    await until(b, panel, (p) => p.visible && p.empty === '没有匹配的笔记', 'no match said');
    await pressKeys(app.display, 'Escape');
    await b.$('.search').waitForExist({ reverse: true, timeout: 3000 });
  });

  it('shows an imported document in the tree and the search', { skip: !dragSource }, async () => {
    const b = app.browser;
    const page = path.join(home.root, '导入的页面.html');
    writeFileSync(page, '<h1>导入</h1><p>正文</p>');
    await dragFiles(app.display, [page]);
    await until(b, () => currentRow(b), (s) => s.file === '导入的页面.md' && s.row === '导入的页面', 'the imported note in the tree', 20000);
    assert.deepEqual(await search(app, '导入的页面'), ['导入的页面.md']);
  });
});

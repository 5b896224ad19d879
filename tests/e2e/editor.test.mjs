import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { gradientPng } from './fixtures/png.mjs';
import { clipboard, invoke, launch, pressKeys, screenshotDir, typeText } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The editor's text and selection, read from the view behind the editor's DOM.
const editorState = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content')?.cmTile?.root?.view;
    return view ? { text: view.state.doc.toString(), head: view.state.selection.main.head } : null;
  });

// Cursor to the end of the text, keyboard focus in the editor.
const focusEnd = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });

// Waits until the editor's text stops changing (every key taken in).
async function settledText(b) {
  let last = null;
  for (let i = 0; i < 100; i++) {
    const now = (await editorState(b))?.text ?? null;
    if (now !== null && now === last) return now;
    last = now;
    await sleep(150);
  }
  throw new Error('the editor text kept changing');
}

// The native document's text as the file that doc_save writes.
async function savedText(b, note) {
  // The last batches may still be on their way: the save waits behind them.
  await sleep(300);
  const saved = await invoke(b, 'doc_save', { path: note });
  assert.equal(saved.ok, true, saved.text);
  return readFileSync(note, 'utf8');
}

async function openNote(app, note, text) {
  writeFileSync(note, text);
  await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
  const wanted = text.replace(/\r\n/g, '\n');
  for (let i = 0; i < 50 && (await editorState(app.browser))?.text !== wanted; i++) await sleep(100);
  assert.equal((await editorState(app.browser))?.text, wanted);
  await focusEnd(app.browser);
}

describe('typing into the editor of the real window', () => {
  let app;
  let dir;
  before(async () => {
    app = await launch();
    dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    await app.browser.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
  });
  after(async () => {
    await app?.stop();
  });

  it('keeps the native document equal to the editor after each burst of keys', async () => {
    const b = app.browser;
    const note = path.join(dir, 'typed.md');
    await openNote(app, note, '# Notes\n');
    const bursts = [
      '\nA paragraph typed with real keys, and more words.',
      '\n\n## A heading\n',
      '\n- first item\nsecond item\n\nafter the list',
      '\n\n```js\nlet x = 1;\n```\n',
    ];
    for (const keys of bursts) {
      await typeText(app.display, keys);
      const text = await settledText(b);
      assert.equal(await savedText(b, note), text);
    }
    let text = await settledText(b);
    assert.match(text, /## A heading\n\n- first item\n- second item\n/);
    assert.match(text, /```js\nlet x = 1;\n```\n$/);

    // A formatting key on the word just typed: one change, both marks.
    await typeText(app.display, 'last word');
    await pressKeys(app.display, 'shift+ctrl+Left', 'ctrl+b');
    // The marks come with the last key: wait for them, not for a quiet spell.
    await b.waitUntil(async () => (await editorState(b))?.text.endsWith('**word**'), {
      timeout: 5000,
      interval: 100,
      timeoutMsg: 'the word did not turn bold',
    });
    text = await settledText(b);
    assert.match(text, /```\nlast \*\*word\*\*$/);
    assert.equal(await savedText(b, note), text);
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'editor-typed.png'));
  });

  it('writes CR LF line ends back around what was typed', async () => {
    const b = app.browser;
    const note = path.join(dir, 'crlf.md');
    await openNote(app, note, '# Title\r\n\r\nfirst line\r\n');
    await typeText(app.display, 'typed\nnext line');
    const text = await settledText(b);
    assert.equal(await savedText(b, note), text.replaceAll('\n', '\r\n'));
    assert.equal(readFileSync(note, 'utf8'), '# Title\r\n\r\nfirst line\r\ntyped\r\nnext line');
  });

  it('pastes HTML from the clipboard as Markdown', async () => {
    const b = app.browser;
    const note = path.join(dir, 'paste.md');
    await openNote(app, note, 'start\n');
    await clipboard(app.display, 'text/html', '<h2>Pasted</h2><p>some <b>bold</b> words</p>');
    await pressKeys(app.display, 'ctrl+v');
    const text = await settledText(b);
    assert.equal(text, 'start\n## Pasted\n\nsome **bold** words');
    assert.equal(await savedText(b, note), text);
  });

  it('pastes Markdown as it is, fences plain code, and pastes plain with Ctrl+Shift+V', async () => {
    const b = app.browser;
    const note = path.join(dir, 'paste-md.md');
    await openNote(app, note, 'start\n');
    const markdown = '# 计划\n\n- 周一 -> 写稿\n- 周二 -> 改稿\n\n```js\nlet a = 1;\n```\n';
    await clipboard(app.display, 'UTF8_STRING', markdown);
    await pressKeys(app.display, 'ctrl+v');
    let text = await settledText(b);
    assert.equal(text, 'start\n' + markdown);
    const code = 'function add(a, b) {\n  return a + b;\n}';
    await clipboard(app.display, 'UTF8_STRING', code);
    await pressKeys(app.display, 'ctrl+v');
    text = await settledText(b);
    assert.equal(text, 'start\n' + markdown + '\n```\n' + code + '\n```\n');
    await pressKeys(app.display, 'ctrl+shift+v');
    text = await settledText(b);
    assert.equal(text, 'start\n' + markdown + '\n```\n' + code + '\n```\n' + code);
    assert.equal(await savedText(b, note), text);
  });

  it('leaves a list with a blank line on Enter at an empty item', async () => {
    const b = app.browser;
    const note = path.join(dir, 'list.md');
    await openNote(app, note, '');
    await typeText(app.display, '- first\nsecond\n\nafter the list');
    const text = await settledText(b);
    assert.equal(text, '- first\n- second\n\nafter the list');
    assert.equal(await savedText(b, note), text);
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'editor-list-exit.png'));
  });

  // Markdown would make a list typed right after an ended one part of it,
  // loose, each item a paragraph of its own.
  it('keeps a list typed after an ended one a list of its own, in the editor, the file and the preview', async () => {
    const b = app.browser;
    const note = path.join(dir, 'lists.md');
    await openNote(app, note, '');
    await typeText(app.display, '- one\ntwo\n\n- [ ] task\nnext\n\n1. first\n\n2. again');
    const text = await settledText(b);
    assert.equal(text, '- one\n- two\n\n<!-- -->\n\n- [ ] task\n- [ ] next\n\n1. first\n\n<!-- -->\n\n2. again');
    assert.equal(await savedText(b, note), text);
    const lists = () =>
      b.execute(() =>
        [...document.querySelectorAll('.preview .md-block > ul, .preview .md-block > ol')].map((list) =>
          [...list.children].map((li) => `${li.querySelector(':scope > input[type=checkbox]') ? '[ ] ' : ''}${li.textContent.trim()}${li.querySelector('p') ? ' (loose)' : ''}`),
        ),
      );
    let shown;
    await b.waitUntil(async () => (shown = await lists()).length === 4, { timeout: 5000, timeoutMsg: 'the preview did not show four lists' });
    assert.deepEqual(shown, [['one', 'two'], ['[ ] task', '[ ] next'], ['first'], ['again']]);
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'editor-lists-apart.png'));
  });

  it('composes the formatting keys on a selected word', async () => {
    const b = app.browser;
    const note = path.join(dir, 'format.md');
    await openNote(app, note, 'a ');
    await typeText(app.display, 'word');
    await pressKeys(app.display, 'shift+ctrl+Left', 'ctrl+b', 'ctrl+i');
    let text = await settledText(b);
    assert.equal(text, 'a ***word***');
    await pressKeys(app.display, 'ctrl+b');
    text = await settledText(b);
    assert.equal(text, 'a *word*');
    await pressKeys(app.display, 'ctrl+b');
    assert.equal(await settledText(b), 'a ***word***');
    assert.equal(await savedText(b, note), 'a ***word***');
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'editor-format-keys.png'));
  });

  // The web view hands the page's paste no image data: the image is read
  // from the native clipboard, stored in images/ and linked at the cursor.
  it('pastes an image from the clipboard into images/ and links it', async () => {
    const b = app.browser;
    const note = path.join(dir, 'shot.md');
    await openNote(app, note, 'before ');
    await clipboard(app.display, 'image/png', gradientPng());
    await pressKeys(app.display, 'ctrl+v');
    let text = '';
    for (let i = 0; i < 60 && !/images\/paste-/.test(text); i++) {
      await sleep(200);
      text = (await editorState(b))?.text ?? '';
    }
    const m = text.match(/^before !\[图片\]\((images\/paste-\d{8}-\d{6}\.png)\)$/);
    assert.ok(m, text);
    assert.deepEqual(readFileSync(path.join(dir, m[1])).subarray(0, 8), Buffer.from('89504e470d0a1a0a', 'hex'));
    assert.equal(await savedText(b, note), text);
  });
});

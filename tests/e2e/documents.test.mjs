import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch } from './harness.mjs';

describe('documents in the real window', () => {
  let app;
  let note;
  const original = '# 标题\r\n\r\n第一段。\r\n\r\n```js\r\nlet x = 1;\r\n```\r\n';
  before(async () => {
    app = await launch();
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    note = path.join(dir, 'a.md');
    writeFileSync(note, original);
  });
  after(async () => {
    await app?.stop();
  });

  it('opens, edits with the event before the answer, and saves the file style back', async () => {
    const b = app.browser;
    const opened = await invoke(b, 'doc_open', { path: note });
    assert.equal(opened.ok, true, opened.text);
    assert.equal(opened.value.text, original.replaceAll('\r\n', '\n'));
    assert.ok(opened.value.blocks.some((blk) => blk.html.includes('tok-')), 'code is highlighted');

    // Type one character at the end of the paragraph: "第一段。" ends at UTF-16 offset 9.
    const order = await b.executeAsync((note, done) => {
      const seen = [];
      let unlisten;
      window.__QUILLNEST__
        .listen('quillnest://blocks-updated', (e) => seen.push(['event', e.payload.path, e.payload.full]))
        .then((u) => {
          unlisten = u;
          return window.__QUILLNEST__.invoke('doc_edit', { path: note, edits: [{ start: 10, end: 10, insert: '！' }] });
        })
        .then((answer) => {
          seen.push(['answer', answer.full, answer.dirty.length]);
          unlisten();
          done(seen);
        }, (e) => done([['error', String(e)]]));
    }, note);
    assert.deepEqual(order, [
      ['event', note, false],
      ['answer', false, 1],
    ]);

    assert.deepEqual(await invoke(b, 'doc_save', { path: note }), { ok: true, value: null });
    assert.equal(readFileSync(note, 'utf8'), original.replace('第一段。', '第一段。！'));
  });

  it('refuses a batch out of range with its text and leaves the document as it was', async () => {
    const b = app.browser;
    const bad = await invoke(b, 'doc_edit', { path: note, edits: [{ start: 5000, end: 5001, insert: 'x' }] });
    assert.equal(bad.ok, false);
    assert.match(bad.text, /^编辑位置越界: 5000\.\.5001，文档 UTF-16 长度 \d+$/);
    assert.deepEqual(await invoke(b, 'doc_close', { path: note }), { ok: true, value: null });
    const closed = await invoke(b, 'doc_save', { path: note });
    assert.equal(closed.ok, false);
  });
});

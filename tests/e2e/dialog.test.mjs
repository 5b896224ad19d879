import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch, pressKeysInDialog, screenshotDir, screenshotScreen } from './harness.mjs';

describe('the page dialogs', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  // The page awaits confirm; the native dialog answers when the user does.
  for (const [key, expected] of [
    ['Return', true],
    ['Escape', false],
  ]) {
    it(`confirm resolves to ${expected} on ${key}`, async () => {
      const b = app.browser;
      await b.execute(() => {
        window.__answer = undefined;
        window.confirm('删除这篇笔记？').then((v) => (window.__answer = v));
      });
      await new Promise((r) => setTimeout(r, 300));
      if (expected) await screenshotScreen(app.display, path.join(screenshotDir, 'confirm-dialog.png'));
      await pressKeysInDialog(app.display, key);
      // WebDriver hands an undefined result back as null.
      await b.waitUntil(async () => (await b.execute(() => window.__answer)) != null, { timeout: 5000 });
      assert.equal(await b.execute(() => window.__answer), expected);
    });
  }

  // Everything the dialog lists is selected and opened: only the page's
  // kinds of file come back, whatever the case of their extension.
  it('the open dialog lists only the files its filters name', async () => {
    const dir = path.join(app.home.root, 'picked');
    mkdirSync(dir, { recursive: true });
    for (const f of ['a.md', 'B.MD', 'c.Markdown', 'd.txt', 'e.png', 'f.docx', 'gmd']) writeFileSync(path.join(dir, f), 'x');
    const answer = invoke(app.browser, 'plugin:dialog|open', {
      multiple: true,
      defaultPath: path.join(dir, 'a.md'),
      filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }],
    });
    await new Promise((r) => setTimeout(r, 2500));
    await screenshotScreen(app.display, path.join(screenshotDir, 'open-dialog-filtered.png'));
    await pressKeysInDialog(app.display, 'ctrl+a');
    await new Promise((r) => setTimeout(r, 500));
    await pressKeysInDialog(app.display, 'Return');
    const result = await answer;
    assert.ok(result.ok, result.text);
    assert.deepEqual(result.value.map((p) => path.basename(p)).sort(), ['B.MD', 'a.md', 'c.Markdown', 'd.txt']);
  });

  it('alert returns at once', async () => {
    const b = app.browser;
    const ms = await b.execute(() => {
      const t = performance.now();
      window.alert('已保存');
      return performance.now() - t;
    });
    assert.ok(ms < 100, `alert took ${ms} ms`);
    await new Promise((r) => setTimeout(r, 500));
    await pressKeysInDialog(app.display, 'Return');
  });
});

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, pressKeysInDialog, screenshotDir, screenshotScreen } from './harness.mjs';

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

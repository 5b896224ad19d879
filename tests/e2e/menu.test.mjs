import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launch, pressKeys } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the native menu', () => {
  let app;
  before(async () => {
    app = await launch();
    await app.browser.executeAsync((done) => {
      window.__menuActions = [];
      window.__QUILLNEST__.listen('quillnest://menu-action', (e) => window.__menuActions.push(e.payload)).then(() => done());
    });
  });
  after(async () => {
    await app?.stop();
  });

  const actions = () => app.browser.execute(() => window.__menuActions.slice());

  // Quitting is the page's decision (it saves first and then closes the
  // window): the workspace test quits with Ctrl+Q.
  it('forwards its accelerators to the page without acting itself', async () => {
    await pressKeys(app.display, 'ctrl+backslash', 'ctrl+shift+z');
    await app.browser.waitUntil(async () => (await actions()).length >= 2, { timeout: 5000 });
    assert.deepEqual(await actions(), ['cycle-view', 'redo']);
  });

  it('leaves copy and paste to the focused field', async () => {
    await app.browser.execute(() => {
      window.__menuActions.length = 0;
      for (const id of ['src', 'dst']) {
        const el = document.createElement('textarea');
        el.id = id;
        document.body.appendChild(el);
      }
      const src = document.getElementById('src');
      src.value = '复制这段';
      src.focus();
      src.select();
    });
    await pressKeys(app.display, 'ctrl+c');
    await app.browser.execute(() => document.getElementById('dst').focus());
    await pressKeys(app.display, 'ctrl+v');
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.getElementById('dst').value)) !== '', {
      timeout: 5000,
    });
    assert.equal(await app.browser.execute(() => document.getElementById('dst').value), '复制这段');
    await sleep(200);
    assert.deepEqual(await actions(), []);
  });
});

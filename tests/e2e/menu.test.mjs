import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, pageOrigin, pressKeys, screenshotDir, screenshotScreen, xdotool } from './harness.mjs';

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

  // The accelerators are labels only: the keys reach the page behind the
  // keys typed before them, and the page raises the action itself; the
  // native side sends no menu action for them. Quitting is the page's
  // decision too (it saves first and then closes the window): the keys test
  // quits with Ctrl+Q.
  it('leaves its accelerators to the page, which acts on them itself', async () => {
    const b = app.browser;
    await b.$('.editor-pane .cm-content').waitForExist({ timeout: 20000 });
    const mode = () => b.execute(() => document.querySelector('.main').className);
    assert.doesNotMatch(await mode(), /mode-editor/);
    await pressKeys(app.display, 'ctrl+backslash');
    await b.waitUntil(async () => /mode-editor/.test(await mode()), { timeout: 5000 });
    await pressKeys(app.display, 'ctrl+shift+f');
    await b.waitUntil(() => b.execute(() => document.querySelector('.app').classList.contains('zen')), { timeout: 5000 });
    await pressKeys(app.display, 'Escape', 'ctrl+backslash', 'ctrl+backslash');
    await b.waitUntil(async () => !/mode-(editor|preview)/.test(await mode()), { timeout: 5000 });
    await sleep(200);
    assert.deepEqual(await actions(), []);
  });

  it('forwards an item chosen in the menu bar to the page', async () => {
    // F10 opens the menu bar; the fourth menu's first item is "搜索笔记".
    await pressKeys(app.display, 'F10', 'Right', 'Right', 'Right', 'Down', 'Return');
    await app.browser.waitUntil(async () => (await actions()).length >= 1, { timeout: 5000 });
    assert.deepEqual(await actions(), ['search']);
    await app.browser.waitUntil(() => app.browser.execute(() => !!document.querySelector('div.search input')), { timeout: 5000 });
    await pressKeys(app.display, 'Escape');
    await app.browser.execute(() => (window.__menuActions.length = 0));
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

// Visible top-level windows on the display, popups included.
async function visibleWindows(display) {
  const out = await xdotool(display, ['search', '--onlyvisible', '--name', '']).catch(() => '');
  return out.split('\n').filter(Boolean);
}

describe('the context menu', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  async function rightClick(selector) {
    const origin = await pageOrigin(app);
    const rect = await app.browser.execute((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + Math.min(r.height / 2, 200) };
    }, selector);
    // Hover first: a tooltip the pointer brings is no popup of the click.
    await xdotool(app.display, ['mousemove', '--sync', String(Math.round(origin.x + rect.x)), String(Math.round(origin.y + rect.y))]);
    await sleep(2000);
    const before = await visibleWindows(app.display);
    await xdotool(app.display, ['click', '3']);
    await sleep(3000);
    const shown = (await visibleWindows(app.display)).filter((w) => !before.includes(w));
    await screenshotScreen(app.display, path.join(screenshotDir, `context-menu-${selector.replace(/\W+/g, '')}.png`));
    if (shown.length) await xdotool(app.display, ['key', 'Escape']);
    await sleep(300);
    return shown;
  }

  it('shows no popup where nothing is left to offer, and the text menu in a field', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    // Once the workspace is shown: the welcome note is in the tree.
    await app.browser.waitUntil(() => app.browser.execute(() => !!document.querySelector('.tree-panel .ws-name')?.textContent), {
      timeout: 20000,
    });
    await sleep(2000);
    for (const place of ['.tree-panel .row', '.tree-panel', '.sidebar .rail'])
      assert.deepEqual(await rightClick(place), [], `an empty popup opened over ${place}`);
    await app.browser.execute(() => {
      const el = document.createElement('textarea');
      el.id = 'field';
      el.value = '一段文字';
      Object.assign(el.style, { position: 'fixed', left: '400px', top: '200px', width: '300px', height: '120px', zIndex: 9999 });
      document.body.appendChild(el);
    });
    assert.ok((await rightClick('#field')).length > 0, 'no menu over the text field');
  });
});

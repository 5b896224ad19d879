import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch, pressKeys, screenshotDir, xdotool } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const NOTES = 14;

// The tab strip as a person sees it: which tab is current and whether it lies within the strip.
const strip = (b) =>
  b.execute(() => {
    const bar = document.querySelector('.tab-bar');
    const current = bar?.querySelector('.tab.current');
    if (!bar || !current) return null;
    const outer = bar.getBoundingClientRect();
    const tab = current.getBoundingClientRect();
    return {
      current: current.getAttribute('title'),
      tabs: bar.querySelectorAll('.tab').length,
      shown: tab.left >= outer.left - 1 && tab.right <= outer.right + 1,
      scroll: bar.scrollLeft,
      maxScroll: bar.scrollWidth - bar.clientWidth,
      centre: { x: Math.round(outer.left + outer.width / 2), y: Math.round(outer.top + outer.height / 2) },
    };
  });

async function waitForCurrent(b, name) {
  let last = null;
  for (let i = 0; i < 50; i++) {
    last = await strip(b);
    if (last?.current === name) return last;
    await sleep(100);
  }
  assert.fail(`the current tab stayed ${last?.current}, not ${name}`);
}

describe('the tab strip of the real window with many tabs', () => {
  let app;
  const names = Array.from({ length: NOTES }, (_, i) => `笔记${String(i + 1).padStart(2, '0')}`);
  before(async () => {
    app = await launch();
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    await app.browser.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
    // The start-up's own note opens after the first frame: let it come first,
    // so that it cannot take the place of a note dropped below.
    await app.browser
      .waitUntil(async () => (await strip(app.browser))?.current === '你好，写作者.md', { timeout: 10000 })
      .catch(() => {});
    for (const name of names) {
      const note = path.join(dir, `${name}.md`);
      writeFileSync(note, `# ${name}\n`);
      await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
      await waitForCurrent(app.browser, `${name}.md`);
    }
    // The editor has the keyboard, as while writing.
    await app.browser.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.focus());
  });
  after(async () => {
    await app?.stop();
  });

  it('shows each new tab, and the keys switch tabs with the current one in view', async () => {
    const b = app.browser;
    let s = await strip(b);
    assert.ok(s.tabs >= NOTES, `${s.tabs} tabs`);
    assert.ok(s.maxScroll > 0, 'the tabs overflow the strip');
    assert.equal(s.current, `${names.at(-1)}.md`);
    assert.ok(s.shown, 'the newest tab is in view');
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'tabs-newest.png'));

    // The strip's own order: the start-up's note, when still open, comes first.
    const order = await b.execute(() => [...document.querySelectorAll('.tab-bar .tab')].map((t) => t.getAttribute('title')));
    let at = order.indexOf(s.current);
    const steps = [
      ['ctrl+Tab', 1],
      ['ctrl+shift+Tab', -1],
      ['ctrl+shift+Tab', -1],
      ['ctrl+Page_Down', 1],
      ['ctrl+Page_Down', 1],
      ['ctrl+Page_Down', 1],
      ['ctrl+Page_Up', -1],
      ['ctrl+Page_Up', -1],
    ];
    for (const [key, step] of steps) {
      await pressKeys(app.display, key);
      at = (at + step + order.length) % order.length;
      s = await waitForCurrent(b, order[at]);
      assert.ok(s.shown, `after ${key} the current tab ${s.current} is in view`);
    }
    await pressKeys(app.display, 'ctrl+Tab');
    s = await waitForCurrent(b, order[0]);
    assert.equal(s.scroll, 0);
    await b.saveScreenshot(path.join(screenshotDir, 'tabs-first.png'));
    // The keys went to the tabs, not into the note.
    const text = await b.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.state.doc.toString());
    assert.ok(!text.includes('\t'), 'a tab character reached the note');
  });

  it('scrolls with the wheel to both ends', async () => {
    const b = app.browser;
    const s = await strip(b);
    // The web view sits below the menu bar in a window at the top left of the screen.
    const [main] = (await xdotool(app.display, ['search', '--onlyvisible', '--class', 'quillnest'])).split('\n');
    const geometry = await xdotool(app.display, ['getwindowgeometry', main]);
    const [, height] = /Geometry: \d+x(\d+)/.exec(geometry);
    const top = Number(height) - (await b.execute(() => innerHeight));
    await xdotool(app.display, ['mousemove', '--sync', String(s.centre.x), String(s.centre.y + top)]);
    const turns = Math.ceil(s.maxScroll / 40) + 10;
    await xdotool(app.display, ['click', '--repeat', String(turns), '--delay', '20', '5']);
    await sleep(300);
    let now = await strip(b);
    assert.ok(Math.abs(now.scroll - now.maxScroll) <= 1, `scrolled to ${now.scroll} of ${now.maxScroll}`);
    await b.saveScreenshot(path.join(screenshotDir, 'tabs-wheel-end.png'));
    await xdotool(app.display, ['click', '--repeat', String(turns), '--delay', '20', '4']);
    await sleep(300);
    now = await strip(b);
    assert.equal(now.scroll, 0);
  });
});

// Code reads wherever it is drawn: every colour the style sheets give a
// token, and the text of a code block in each bundled language, at 4.5:1 or
// better on its own ground, in the editor and the preview of the real window
// (every preview style, either scheme, switched as a person switches them)
// and in the pages and decks exported from it, opened in a fresh web view.
// Snapshots of the decks under build*/screenshots/code_colours/.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { codeContrast } from './contrast.mjs';
import { exportFromPopover, viewExported } from './exporting.mjs';
import { invoke, launch, screenshotDir } from './harness.mjs';
import { pickStyle, styleLabels } from './preview_styles.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.join(screenshotDir, 'code_colours');
const EDITOR_TOKENS = '^\\.ͼ[0-9a-z]+$';

// In an exported deck: "in order" when every slide shows its blocks top to
// bottom as the note has them (on the cover the title first, as written),
// no code box cuts its lines off, and a task item shows its box without a
// bullet; otherwise what is wrong, slide by slide.
function deckLayout() {
  const faults = [];
  for (const slide of document.querySelectorAll('.slide')) {
    const blocks = [...slide.querySelector('.sl-body').children];
    const tops = blocks.map((b) => b.getBoundingClientRect().top);
    if (tops.some((top, i) => i > 0 && top < tops[i - 1])) faults.push(`${slide.id}: ${blocks.map((b) => b.tagName).join(' ')} not shown in this order`);
    for (const pre of slide.querySelectorAll('pre')) if (pre.scrollWidth > pre.clientWidth + 1) faults.push(`${slide.id}: code cut off at ${pre.clientWidth} of ${pre.scrollWidth} px`);
    for (const li of slide.querySelectorAll('li:has(> input[type=checkbox])'))
      if (getComputedStyle(li).listStyleType !== 'none') faults.push(`${slide.id}: a task item with a bullet (${getComputedStyle(li).listStyleType})`);
  }
  return faults.length ? faults.join('\n') : 'in order';
}

describe('code colours in the real window and its exports', () => {
  let app;
  let dir;
  const open = async (name, boxes) => {
    const note = path.join(dir, name);
    copyFileSync(path.join(here, 'fixtures', name), note);
    await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await app.browser.waitUntil(() => app.browser.execute(() => document.querySelectorAll('.preview pre').length), {
      timeout: 15000,
      timeoutMsg: `${name} did not reach the preview`,
    });
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelectorAll('.preview pre').length)) === boxes, {
      timeout: 15000,
      timeoutMsg: `${name}: not every code block in the preview`,
    });
  };
  // The scheme as the status bar's button switches it.
  const scheme = async (want) => {
    const b = app.browser;
    if ((await b.execute(() => document.documentElement.dataset.theme)) !== want) {
      // The dock shows once the pointer is over the status bar.
      await b.$('.statusbar').moveTo();
      await b.$('.statusbar button[title="亮 / 暗"]').click();
    }
    await b.waitUntil(async () => (await b.execute(() => document.documentElement.dataset.theme)) === want, { timeout: 3000 });
  };

  before(async () => {
    mkdirSync(shots, { recursive: true });
    app = await launch();
    dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    await open('code-colours.md', 43);
  });
  after(async () => {
    await app?.stop();
  });

  it('draws every token of the editor and of the preview at 4.5:1 on its ground, in every style and either scheme', async () => {
    const b = app.browser;
    const faults = [];
    for (const want of ['light', 'dark']) {
      await scheme(want);
      const editor = await b.execute(`return (${codeContrast})('.editor-pane .cm-scroller', ${JSON.stringify(EDITOR_TOKENS)}, false)`);
      if (editor !== 'readable') faults.push(`editor, ${want}:\n${editor}`);
    }
    const labels = await styleLabels(b);
    assert.equal(labels.length, 26);
    for (const desc of labels) {
      const id = await pickStyle(b, desc);
      for (const want of ['light', 'dark']) {
        await scheme(want);
        const preview = await b.execute(`return (${codeContrast})('.preview pre', 'tok-')`);
        if (preview !== 'readable') faults.push(`preview ${id}, ${want}:\n${preview}`);
      }
    }
    await scheme('light');
    assert.equal(faults.join('\n'), '');
  });

  it('exports pages whose every token reads at 4.5:1, in every style and from either scheme', async () => {
    const b = app.browser;
    const labels = await styleLabels(b);
    const pages = [];
    for (const want of ['light', 'dark']) {
      await scheme(want);
      for (const desc of labels) {
        await pickStyle(b, desc);
        pages.push([await exportFromPopover(b, pages.length === 0 ? '网页' : null), '-', 'readable']);
      }
    }
    await scheme('light');
    const failed = await viewExported(app.display, `(${codeContrast})('.measure pre', 'tok-')`, pages);
    assert.equal(failed, null, failed ?? '');
  });

  it('exports decks that show each slide in the note’s order, with whole and readable code, from either scheme', async () => {
    const b = app.browser;
    await open('deck-tour.md', 3);
    const pages = [];
    for (const want of ['light', 'dark']) {
      await scheme(want);
      pages.push([await exportFromPopover(b, '幻灯片'), path.join(shots, `deck-${want}.png`), 'in order\nreadable']);
    }
    await scheme('light');
    const failed = await viewExported(app.display, `[(${deckLayout})(), (${codeContrast})('.slide pre', 'tok-')].join('\\n')`, pages);
    assert.equal(failed, null, failed ?? '');
    // The second slide too, for the eye: its diff and quote.
    const second = pages.map(([file, shot]) => [file, shot.replace(/\.png$/, '-2.png'), 's2']);
    assert.equal(await viewExported(app.display, `(document.getElementById('s2').scrollIntoView({ block: 'start', behavior: 'instant' }), 's2')`, second), null);
  });
});

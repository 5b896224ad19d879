// Export from the real window: a page in every preview style and a slide
// deck from the export popover, opened in a fresh web view that has nothing
// but the files (snapshots under build*/screenshots/export/), and an export
// right after opening a long note.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { gradientPng } from './fixtures/png.mjs';
import { codeContrast } from './contrast.mjs';
import { exportFromPopover, menu, viewExported } from './exporting.mjs';
import { pickStyle, styleLabels } from './preview_styles.mjs';
import { invoke, launch, pressKeysInDialog, screenshotDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.join(screenshotDir, 'export');

// What a reader sees of the text, read alike in the preview and in the
// exported page: colours, type, spacing and boxes of the kinds of blocks, the
// gaps between blocks, the math fonts in use and the image.
function signature() {
  const a = document.querySelector('article.measure');
  const read = (s, props) => {
    const el = s ? a.querySelector(s) : a;
    if (!el) return `${s}: none`;
    const cs = getComputedStyle(el);
    return `${s || 'article'}: ${props.map((p) => cs.getPropertyValue(p)).join(' ')}`;
  };
  const box = ['margin-top', 'margin-bottom', 'padding-top', 'padding-left', 'border-left', 'border-bottom', 'border-radius', 'background-color', 'box-shadow'];
  const type = ['color', 'font-family', 'font-size', 'font-weight', 'line-height', 'letter-spacing', 'text-align'];
  // The preview holds its blocks in chunks; the exported page directly.
  const divs = [...a.querySelectorAll(':scope > div.md-chunk > div, :scope > div:not(.md-chunk)')];
  const blocks = divs.map((d) => d.getBoundingClientRect());
  const gaps = blocks.slice(1).map((r, i) => Math.round(r.top - blocks[i].bottom));
  // How far each block's first leaf sits below the block's top: what the
  // margins and paddings inside the block add, whatever the width does to
  // its lines.
  const insets = divs.map((d, i) => {
    let leaf = d;
    while (leaf.firstElementChild) leaf = leaf.firstElementChild;
    return Math.round(leaf.getBoundingClientRect().top - blocks[i].top);
  });
  const faces = [...document.fonts].filter((f) => f.family.includes('KaTeX_') && f.status === 'loaded');
  const math = [...new Set(faces.map((f) => f.family.replace(/"/g, '')))].sort();
  const img = a.querySelector('img');
  return [
    read('', [...type, ...box, 'padding-bottom']),
    ...['h1', 'h2', 'h3', 'h4', 'p', 'a', 'strong', 'p code', 'pre', 'blockquote', 'ul', 'li', 'th', 'td', 'hr', 'img', '.katex-display']
      .map((s) => read(s, [...type, ...box])),
    read('pre .tok-keyword, pre .tok-storage', ['color']),
    `gaps: ${gaps.join(' ')}`,
    `insets: ${insets.join(' ')}`,
    `math: ${math.join(' ')}`,
    `image: ${img && img.complete ? img.naturalWidth : 'none'}`,
  ].join('\n');
}

// The preview read as it shows each block on screen (chunks of blocks far
// off screen skip their layout until they come near it), once two frames
// apart it reads the same.
const readPreview = (b) =>
  b.executeAsync(`const done = arguments[arguments.length - 1];
    const parts = document.querySelectorAll('.preview .md-chunk');
    parts.forEach((e) => e.style.setProperty('content-visibility', 'visible'));
    let last = '';
    const read = (tries) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const reading = (${signature})();
      if (reading !== last && tries > 0) {
        last = reading;
        read(tries - 1);
        return;
      }
      parts.forEach((e) => e.style.removeProperty('content-visibility'));
      done(reading);
    }));
    read(20);`);

// Styles whose preview and exported page are saved as snapshots.
const SNAPSHOTS = new Set(['classic', 'github', 'wechat', 'glass', 'brutal', 'magazine', 'handcraft', 'developer']);

describe('export from the window', () => {
  let app;
  let dir;
  before(async () => {
    mkdirSync(shots, { recursive: true });
    app = await launch();
    dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(path.join(dir, 'images'), { recursive: true });
    writeFileSync(path.join(dir, 'images', 'pixel.png'), gradientPng());
    const note = path.join(dir, 'tour.md');
    copyFileSync(path.join(here, 'fixtures', 'preview-tour.md'), note);
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await app.browser.waitUntil(
      () => app.browser.execute(() => !!document.querySelector('.preview .katex') && !!document.querySelector('.preview img[src^="data:"]')),
      { timeout: 10000, timeoutMsg: 'the note did not reach the preview with its math and image' },
    );
  });
  after(async () => {
    await app?.stop();
  });

  it('exports a page in every preview style that reads like the preview, offline', async () => {
    const b = app.browser;
    const pages = [];
    for (const desc of await styleLabels(b)) {
      const id = await pickStyle(b, desc);
      const reading = await readPreview(b);
      const snapshot = SNAPSHOTS.has(id);
      if (snapshot) await b.$('.preview-slot').saveScreenshot(path.join(shots, `preview-${id}.png`));
      // The form chosen stays for the next export.
      const file = await exportFromPopover(b, pages.length === 0 ? '网页' : null);
      assert.equal(path.dirname(file), path.join(dir, 'exports'));
      const html = readFileSync(file, 'utf8');
      assert.ok(html.includes(`<article class="measure pv-${id}">`), `${id}: the article carries the style`);
      assert.match(html, /font\/woff2;base64,/);
      assert.doesNotMatch(html, /url\((?!["']?data:)/, `${id}: every url() of the page is inside the file`);
      pages.push([file, snapshot ? path.join(shots, `page-${id}.png`) : '-', reading]);
    }
    assert.equal(pages.length, 26);
    const failed = await viewExported(app.display, `(${signature})()`, pages);
    assert.equal(failed, null, failed ?? '');
  });

  it('exports a slide deck with its math fonts, offline', async () => {
    const b = app.browser;
    const file = await exportFromPopover(b, '幻灯片');
    assert.equal(file, path.join(dir, 'exports', 'tour-27.html'));
    assert.match(readFileSync(file, 'utf8'), /font\/woff2;base64,/);
    const failed = await viewExported(app.display, '', [[file, path.join(shots, 'deck-export.png'), '']]);
    assert.equal(failed, null, failed ?? '');
  });

  // Plain code text and every highlighted token read on the code box, in
  // either colour scheme of the window (WCAG: 4.5 to 1 for body text).
  it('exports slide decks whose code reads on its box in either scheme', async () => {
    const b = app.browser;
    const pages = [];
    for (const scheme of ['light', 'dark']) {
      await b.execute((scheme) => {
        for (const style of document.querySelectorAll('style[data-scheme]')) style.disabled = style.dataset.scheme !== scheme;
        document.documentElement.dataset.theme = scheme;
      }, scheme);
      const file = await exportFromPopover(b, '幻灯片');
      pages.push([file, path.join(shots, `deck-code-${scheme}.png`), 'readable']);
    }
    await b.execute(() => {
      for (const style of document.querySelectorAll('style[data-scheme]')) style.disabled = style.dataset.scheme !== 'light';
      document.documentElement.dataset.theme = 'light';
    });
    const failed = await viewExported(app.display, `(${codeContrast})('.slide pre', 'tok-')`, pages);
    assert.equal(failed, null, failed ?? '');
  });

  it('exports into the folder chosen with "更换…" in the native folder dialog', async () => {
    const b = app.browser;
    const chosen = path.join(app.home.root, 'Documents', 'elsewhere');
    mkdirSync(chosen, { recursive: true });
    await menu(b, 'export');
    const popover = b.$('.export.popover');
    await popover.waitForExist({ timeout: 3000 });
    await popover.$('button=更换…').click();
    // The location field takes the folder typed, as a person would, once the
    // chooser has left its list of recent files for a folder.
    const names = { '/': 'slash', '-': 'minus', '.': 'period', _: 'underscore' };
    await pressKeysInDialog(app.display, 'alt+Home');
    await new Promise((r) => setTimeout(r, 500));
    await pressKeysInDialog(app.display, 'ctrl+l', ...[...chosen].map((c) => names[c] ?? c), 'Return');
    await b.waitUntil(async () => (await b.execute(() => document.querySelector('.export.popover .folder')?.textContent)) === chosen, {
      timeout: 10000,
      timeoutMsg: 'the popover did not show the chosen folder',
    });
    await popover.$('button*=网页').click();
    await popover.$('button.primary').click();
    await b.waitUntil(async () => (await b.execute(() => document.querySelector('.toast')?.textContent ?? '')).includes(chosen), {
      timeout: 20000,
      timeoutMsg: 'no toast naming the chosen folder',
    });
    const text = await b.execute(() => document.querySelector('.toast').textContent);
    assert.equal(text.slice(text.indexOf('：') + 1, text.indexOf(' · ')), path.join(chosen, 'tour.html'));
    assert.ok(readFileSync(path.join(chosen, 'tour.html'), 'utf8').includes('class="blk"'));
  });

  it('holds every block of a long note exported right after it opens', async () => {
    const b = app.browser;
    const long = path.join(dir, 'long.md');
    const paragraphs = Array.from({ length: 1000 }, (_, i) => (i % 50 === 0 ? `段落 ${i} 含公式 $x_{${i}}^2$` : `段落 ${i}`));
    writeFileSync(long, `${paragraphs.join('\n\n')}\n`);
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [long] });
    await b.waitUntil(() => b.execute(() => document.querySelectorAll('.preview .md-block').length > 0), { timeout: 10000 });
    const file = await exportFromPopover(b, '网页');
    const html = readFileSync(file, 'utf8');
    assert.equal(html.match(/class="blk"/g)?.length, 1000);
    assert.match(html, /段落 999</);
  });
});

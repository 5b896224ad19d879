// Export from the real window: a page in a preview style and a slide deck
// from the export popover, each opened in a fresh web view that has nothing
// but the file (snapshots under build*/screenshots/export/), and an export
// right after opening a long note.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { gradientPng } from './fixtures/png.mjs';
import { invoke, launch, screenshotDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const look = process.env.QUILLNEST_EXPORT_LOOK;
const shots = path.join(screenshotDir, 'export');
const painted = (b) => b.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
const menu = (b, action) => invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: action });

// What a reader sees of the text, read alike in the preview and in the
// exported page: colours, type, the math fonts in use and the image.
function signature() {
  const a = document.querySelector('article.measure');
  const cs = (s) => getComputedStyle(a.querySelector(s));
  const faces = [...document.fonts].filter((f) => f.family.includes('KaTeX_') && f.status === 'loaded');
  const math = [...new Set(faces.map((f) => f.family.replace(/"/g, '')))].sort();
  const img = a.querySelector('img');
  return [cs('h1').color, cs('h1').fontFamily, cs('p').color, cs('p').fontSize, cs('pre .tok-keyword, pre .tok-storage').color,
    getComputedStyle(a).backgroundColor, math.join(' '), img && img.complete ? img.naturalWidth : 'no image'].join(' | ');
}

let lastToast = '';
async function exportFromPopover(b, form) {
  await menu(b, 'export');
  const popover = b.$('.export.popover');
  await popover.waitForExist({ timeout: 3000 });
  await popover.$(`button*=${form}`).click();
  await popover.$('button.primary').click();
  let text = '';
  await b.waitUntil(
    async () => {
      text = await b.execute(() => document.querySelector('.toast')?.textContent ?? '');
      return text.startsWith('已导出') && text !== lastToast;
    },
    { timeout: 20000, interval: 50, timeoutMsg: `no toast after exporting the ${form}` },
  );
  lastToast = text;
  return text.slice(text.indexOf('：') + 1, text.indexOf(' · '));
}

// Opens a file in the fresh view; with a script, its reading must equal `expect`.
async function viewExported(display, file, png, script, expect) {
  if (!look) return null;
  const args = [file, png, ...(script ? [script, expect] : [])];
  try {
    // On a session bus of its own, like the program's, so nothing outlives the run.
    const bus = ['--config-file', path.join(here, '..', 'session-bus.conf'), '--', look, ...args];
    await promisify(execFile)('dbus-run-session', bus, { env: { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' }, timeout: 60000 });
    return null;
  } catch (e) {
    return `${e.stdout ?? ''}${e.stderr ?? ''}`;
  }
}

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

  it('exports a page in a dark preview style that reads like the preview, offline', async () => {
    const b = app.browser;
    await pickStyle(b, '深色科技感', 'glass');
    await painted(b);
    const preview = await b.execute(signature);
    await b.$('.preview-slot').saveScreenshot(path.join(shots, 'page-preview.png'));
    const file = await exportFromPopover(b, '网页');
    assert.equal(file, path.join(dir, 'exports', 'tour.html'));
    const html = readFileSync(file, 'utf8');
    assert.match(html, /<article class="measure pv-glass">/);
    assert.match(html, /font\/woff2;base64,/);
    assert.doesNotMatch(html, /url\((?!["']?data:)/, 'every url() of the page is inside the file');
    const failed = await viewExported(app.display, file, path.join(shots, 'page-export.png'), `(${signature})()`, preview);
    assert.equal(failed, null, failed ?? '');
  });

  it('exports a slide deck with its math fonts, offline', async () => {
    const b = app.browser;
    const file = await exportFromPopover(b, '幻灯片');
    assert.equal(file, path.join(dir, 'exports', 'tour-2.html'));
    assert.match(readFileSync(file, 'utf8'), /font\/woff2;base64,/);
    const failed = await viewExported(app.display, file, path.join(shots, 'deck-export.png'));
    assert.equal(failed, null, failed ?? '');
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

// The preview-style picker, as the pointer reaches it.
async function pickStyle(b, desc, id) {
  const pointTo = async (selector, dx = 0.5, dy = 0.5) => {
    const r = await b.execute((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
    await b
      .action('pointer')
      .move({ x: Math.round(r.x + r.width * dx), y: Math.round(r.y + r.height * dy), origin: 'viewport' })
      .perform();
  };
  await b.$('.preview h1').click();
  const button = b.$('button[aria-label="预览格式"]');
  await pointTo('.preview', 0.3, 0.6);
  await pointTo('.style-picker .zone');
  await button.waitForClickable({ timeout: 2000 });
  await button.moveTo();
  const list = b.$('[role=listbox][aria-label="预览格式"]');
  await list.waitForExist({ timeout: 2000 });
  for (const label of ['文档', '视觉', '行业']) {
    const group = b.$(`button.group*=${label}`);
    if ((await group.getAttribute('class')).split(' ').includes('closed')) await group.click();
  }
  await b.$(`button.pick[aria-label="${desc}"]`).click();
  await b.keys('Escape');
  await b.waitUntil(
    () =>
      b.execute(
        (id) =>
          document.querySelector('.preview article')?.classList.contains(`pv-${id}`) &&
          [...document.styleSheets].some((s) => s.href?.includes('preview-styles')),
        id,
      ),
    { timeout: 3000 },
  );
}

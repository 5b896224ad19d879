import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, screenshotScreen, screenshotDir, xdotool } from './harness.mjs';

const dragSource = process.env.QUILLNEST_DRAG_SOURCE;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A one-page PDF with a line of text in Helvetica.
function textPdf(line) {
  const content = `BT /F1 12 Tf 72 720 Td (${line}) Tj ET\n`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    `<< /Length ${content.length} >>\nstream\n${content}endstream`,
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return out;
}

// Starts the drag source window at x,y offering `files`; resolves once it is shown.
function startDragSource(display, x, y, files) {
  const proc = spawn(dragSource, [String(x), String(y), ...files], {
    env: { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  proc.stdout.on('data', (d) => lines.push(...String(d).split('\n').filter(Boolean)));
  const until = (word, ms) =>
    new Promise((resolve, reject) => {
      const end = Date.now() + ms;
      const check = () => {
        if (lines.includes(word)) resolve();
        else if (Date.now() > end) reject(new Error(`drag source: no "${word}" (${lines.join(', ')})`));
        else setTimeout(check, 50);
      };
      check();
    });
  return { proc, until };
}

// A real drag with the pointer: press on the source, move past the drag
// threshold, travel onto the target, hover so the two sides agree, release.
async function dragWithPointer(display, from, to) {
  await xdotool(display, ['mousemove', '--sync', String(from.x), String(from.y)]);
  await xdotool(display, ['mousedown', '1']);
  for (let i = 1; i <= 4; i++) {
    await xdotool(display, ['mousemove', String(from.x - 6 * i), String(from.y + 6 * i)]);
    await sleep(40);
  }
  for (let i = 1; i <= 10; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / 10);
    const y = Math.round(from.y + ((to.y - from.y) * i) / 10);
    await xdotool(display, ['mousemove', String(x), String(y)]);
    await sleep(60);
  }
  await sleep(300);
  await xdotool(display, ['mousemove', String(to.x + 4), String(to.y + 4)]);
  await sleep(300);
  await xdotool(display, ['mouseup', '1']);
}

describe('files dropped onto the real window', () => {
  let app;
  let dir;
  let workspace;
  before(async () => {
    app = await launch();
    dir = path.join(app.home.root, 'dropped');
    workspace = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    writeFileSync(path.join(dir, 'notes.md'), '# notes\n');
    writeFileSync(path.join(dir, 'photo.png'), Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'));
    writeFileSync(path.join(dir, 'page.html'), '<h1>网页</h1><p>Some <b>bold</b> text.<script>alert(1)</script></p>');
    writeFileSync(path.join(dir, 'data.csv'), 'name,score\n"Doe, J",9\n');
    writeFileSync(path.join(dir, 'paper.pdf'), textPdf('Hello from the PDF'), 'latin1');
    writeFileSync(path.join(dir, 'scan.pdf'), '%PDF-1.4\nno pages here\n');
  });
  after(async () => {
    await app?.stop();
  });

  it('opens Markdown, stores the image and turns the documents into notes', { skip: !dragSource }, async () => {
    const b = app.browser;
    await b.executeAsync((done) => {
      window.__drops = [];
      window.__pageDrags = 0;
      window.__toasts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.toast')?.textContent;
        if (text && window.__toasts.at(-1) !== text) window.__toasts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
      for (const type of ['dragenter', 'dragover', 'drop']) window.addEventListener(type, () => window.__pageDrags++, true);
      const names = ['quillnest://drop-open', 'quillnest://drop-image', 'quillnest://import-begin', 'quillnest://import-done'];
      Promise.all(names.map((n) => window.__QUILLNEST__.listen(n, (e) => window.__drops.push([n, e.payload])))).then(
        () => done(true),
      );
    });
    const files = ['notes.md', 'photo.png', 'page.html', 'data.csv', 'paper.pdf', 'scan.pdf', 'notes.md'].map((f) =>
      path.join(dir, f),
    );
    // The main window fills 1200×800 from the top left; the source sits beside it.
    const source = startDragSource(app.display, 1220, 40, files);
    try {
      await source.until('ready', 10000);
      await dragWithPointer(app.display, { x: 1300, y: 120 }, { x: 600, y: 420 });
      await source.until('dropped', 10000);
    } finally {
      source.proc.kill('SIGTERM');
    }

    let drops = [];
    for (const end = Date.now() + 20000; Date.now() < end; await sleep(100)) {
      drops = await b.execute(() => window.__drops);
      if (drops.some(([n]) => n === 'quillnest://import-done')) break;
    }
    mkdirSync(screenshotDir, { recursive: true });
    await screenshotScreen(app.display, path.join(screenshotDir, 'drop.png'));

    const [image] = readdirSync(path.join(workspace, 'images'));
    assert.match(image, /^paste-\d{8}-\d{6}\.png$/);
    // The drop itself sends drop-open and then import-begin; the worker
    // stores the images before it converts the documents.
    const order = drops.map(([n]) => n);
    assert.ok(order.indexOf('quillnest://drop-image') < order.indexOf('quillnest://import-done'), order.join());
    const byName = (n) => drops.find(([name]) => name === n);
    assert.deepEqual(order.filter((n) => n !== 'quillnest://drop-image'), [
      'quillnest://drop-open',
      'quillnest://import-begin',
      'quillnest://import-done',
    ]);
    assert.deepEqual(['drop-open', 'drop-image', 'import-begin', 'import-done'].map((n) => byName(`quillnest://${n}`)), [
      ['quillnest://drop-open', [path.join(dir, 'notes.md')]],
      ['quillnest://drop-image', [`images/${image}`]],
      ['quillnest://import-begin', ['page.html', 'data.csv', 'paper.pdf', 'scan.pdf']],
      [
        'quillnest://import-done',
        {
          opened: ['page.md', 'data.md', 'paper.md'].map((n) => path.join(workspace, n)),
          archived: ['attachments/scan.pdf'],
          failed: [],
        },
      ],
    ]);
    assert.equal(readFileSync(path.join(workspace, 'page.md'), 'utf8'), '# 网页\n\nSome **bold** text.\n');
    assert.equal(readFileSync(path.join(workspace, 'data.md'), 'utf8'), '| name | score |\n| --- | --- |\n| Doe, J | 9 |\n');
    assert.equal(readFileSync(path.join(workspace, 'paper.md'), 'utf8'), 'Hello from the PDF\n');
    assert.ok(existsSync(path.join(workspace, 'attachments', 'scan.pdf')));
    assert.deepEqual(readFileSync(path.join(workspace, 'images', image)), readFileSync(path.join(dir, 'photo.png')));
    // WebKit never saw the drag: no drag event reached the page, which
    // did not navigate to a file either.
    assert.equal(await b.execute(() => window.__pageDrags), 0);
    assert.equal(await b.getUrl(), 'app://localhost/index.html');

    // The page opens the converted notes, the last one current, lists them
    // in the tree and says where the unconverted PDF went.
    const shown = () =>
      b.execute(() => ({
        current: document.querySelector('.file-name')?.textContent,
        rows: [...document.querySelectorAll('.tree-body .row .name')].map((n) => n.textContent),
        toasts: window.__toasts,
      }));
    let page = await shown();
    const done = (s) => s.current === 'paper.md' && ['page', 'data', 'paper', 'scan.pdf'].every((r) => s.rows.includes(r));
    for (const end = Date.now() + 10000; !done(page) && Date.now() < end; await sleep(100)) page = await shown();
    assert.ok(done(page), JSON.stringify(page));
    assert.ok(page.toasts.includes('已存入工作空间 · scan.pdf'), page.toasts.join());
  });
});

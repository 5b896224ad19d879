import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { dragFiles, dragSource, recordDrops, waitForImportDone } from './drag.mjs';
import { invoke, launch, screenshotScreen, screenshotDir } from './harness.mjs';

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
    // Dropped images go into the editor, which fills in after the first frame.
    await app.browser.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
  });
  after(async () => {
    await app?.stop();
  });

  it('opens Markdown, stores the image and turns the documents into notes', { skip: !dragSource }, async () => {
    const b = app.browser;
    await recordDrops(b);
    await b.execute(() => {
      window.__toasts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.toast')?.textContent;
        if (text && window.__toasts.at(-1) !== text) window.__toasts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const files = ['notes.md', 'photo.png', 'page.html', 'data.csv', 'paper.pdf', 'scan.pdf', 'notes.md'].map((f) =>
      path.join(dir, f),
    );
    const before = await b.execute(() => document.querySelector('.file-name')?.textContent);
    await dragFiles(app.display, files);

    const drops = await waitForImportDone(b, 20000);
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
    // The image is linked from the note current once the drop's notes had
    // opened (the dropped one, outside the workspace, unless a converted
    // note took its place first), and the link resolves from that note's
    // folder to the stored file.
    const candidates = [path.join(dir, 'notes.md'), ...readdirSync(workspace).filter((f) => f.endsWith('.md')).map((f) => path.join(workspace, f))];
    const linking = () =>
      candidates.flatMap((note) => {
        const m = readFileSync(note, 'utf8').match(/!\[图片\]\(([^)]*)\)/);
        return m ? [[note, m[1]]] : [];
      });
    for (const end = Date.now() + 20000; linking().length === 0 && Date.now() < end; ) await sleep(100);
    const links = linking();
    assert.equal(links.length, 1, JSON.stringify(links));
    const [[note, link]] = links;
    assert.notEqual(path.basename(note), before, 'the image went into the note the drop replaced');
    // Just opened, the note takes the link below its text, as a block of its own.
    assert.match(readFileSync(note, 'utf8'), /^(?:[^]*\S\n\n)?!\[图片\]\([^)\n]*\)$/, `${note} keeps its text whole`);
    const target = note.startsWith(workspace + path.sep) ? path.join(workspace, decodeURIComponent(link)) : path.resolve(path.dirname(note), decodeURIComponent(link));
    assert.equal(target, path.join(workspace, 'images', image), `${note}: ${link}`);
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    const shownImage = () => b.execute(() => document.querySelector('.preview img')?.outerHTML ?? 'no image');
    await b.waitUntil(async () => (await shownImage()).includes('src="data:image/png'), { timeout: 10000 }).catch(() => {});
    assert.match(await shownImage(), /src="data:image\/png/, `the preview of ${note} shows the stored image`);
  });
});

// bench_export_window: from the click on "导出" to the written file, in the
// real window, for a note of 1,000 blocks with math, against doc_export alone
// with the same request sent through the same bridge. The difference is the
// front-end's share: flushing the preview, the rendering turn, reading the
// blocks, filtering the style sheets and embedding the math fonts. The same
// request sent to a command that does not exist shows what carrying it from
// the page costs.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest node bench/export/window.mjs
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { invoke, launch } from '../../tests/e2e/harness.mjs';

const ROUNDS = 7;
const BLOCKS = 1000;

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], min: s[0], max: s[s.length - 1] };
};

function note() {
  const out = [];
  for (let i = 0; i < BLOCKS; i++) {
    if (i % 10 === 0) out.push(`## 第 ${i} 节 Section ${i}`);
    else if (i % 10 === 3) out.push(`行内公式 $\\sum_{k=1}^{${i}} k^2 = \\frac{n(n+1)(2n+1)}{6}$，以及正文。`);
    else if (i % 10 === 6) out.push(`$$\n\\int_0^{${i}} e^{-x^2} \\mathrm{d}x\n$$`);
    else out.push(`第 ${i} 段：The quick brown fox jumps over the lazy dog，中文与英文混排的正文。`);
  }
  return `${out.join('\n\n')}\n`;
}

const app = await launch();
try {
  const b = app.browser;
  const dir = path.join(app.home.root, 'Documents', 'quillnest');
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'bench.md');
  writeFileSync(file, note());
  await b.$('.statusbar').waitForExist({ timeout: 10000 });
  await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [file] });
  await b.waitUntil(() => b.execute(() => document.querySelectorAll('.preview .katex').length > 0), { timeout: 20000 });

  // Page-side stamps: the click on "导出" and the toast that follows the answer.
  await b.execute(() => {
    const rec = { click: 0, toast: 0 };
    window.__exportBench = rec;
    addEventListener('click', (e) => e.target.closest?.('.export.popover button.primary') && (rec.click = performance.now()), true);
    new MutationObserver(() => {
      if (document.querySelector('.toast')?.textContent.startsWith('已导出') && rec.toast < rec.click) rec.toast = performance.now();
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });

  const whole = [];
  let written = '';
  for (let i = 0; i < ROUNDS; i++) {
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: 'export' });
    const popover = b.$('.export.popover');
    await popover.waitForExist({ timeout: 3000 });
    await popover.$('button.primary').click();
    const rec = await b.waitUntil(
      () => b.execute(() => (window.__exportBench.toast > window.__exportBench.click ? { ...window.__exportBench } : false)),
      { timeout: 30000, interval: 20 },
    );
    whole.push(rec.toast - rec.click);
    const text = await b.execute(() => document.querySelector('.toast').textContent);
    written = text.slice(text.indexOf('：') + 1, text.indexOf(' · '));
    await b.waitUntil(() => b.execute(() => !document.querySelector('.toast')), { timeout: 5000 });
  }

  // The same request alone, sent through the same bridge: the page CSS and
  // the blocks are what the written page carries unchanged.
  const page = readFileSync(written, 'utf8');
  const request = {
    path: file,
    styleId: '',
    pageCss: /<style>([\s\S]*?)<\/style>/.exec(page)[1],
    styleName: '',
    blocks: page
      .slice(0, page.indexOf('</article>'))
      .split(/<div id="b\d+" class="blk">/)
      .slice(1)
      .map((html) => ({ html: html.replace(/<\/div>\s*$/, '') })),
    dir: null,
    theme: null,
  };
  const native = [];
  for (let i = 0; i < ROUNDS; i++) {
    native.push(
      await b.executeAsync((request, done) => {
        const t = performance.now();
        window.__QUILLNEST__.invoke('doc_export', request).then(() => done(performance.now() - t), (e) => done(String(e)));
      }, request),
    );
  }
  assert.ok(native.every((t) => typeof t === 'number'), `doc_export alone failed: ${native}`);
  // The same request to a command that does not exist: what carrying it from
  // the page to the native side and back costs, without the export.
  const carried = [];
  for (let i = 0; i < ROUNDS; i++) {
    carried.push(
      await b.executeAsync((request, done) => {
        const t = performance.now();
        const end = () => done(performance.now() - t);
        window.__QUILLNEST__.invoke('bench_no_such_command', request).then(end, end);
      }, request),
    );
  }
  const blocks = request.blocks.length;
  const css = request.pageCss.length;
  const w = stats(whole);
  const n = stats(native);
  const c = stats(carried);
  const bytes = JSON.stringify(request).length;
  const f = { median: w.median - n.median };
  const ms = (x) => `${x.toFixed(1)} ms`;
  console.log(`note: ${blocks} blocks, page CSS ${(css / 1024).toFixed(0)} KiB; ${ROUNDS} rounds; load ${os.loadavg()[0].toFixed(2)}`);
  console.log(`click to written file   median ${ms(w.median)} (min ${ms(w.min)}, max ${ms(w.max)})`);
  console.log(`  front-end part        median ${ms(f.median)} (the difference of the medians)`);
  console.log(`doc_export alone        median ${ms(n.median)} (min ${ms(n.min)}, max ${ms(n.max)})`);
  console.log(`  request carried alone median ${ms(c.median)} (min ${ms(c.min)}, max ${ms(c.max)}; ${(bytes / 1048576).toFixed(2)} MiB of JSON to a command that does not exist)`);
  console.log(`front-end share ${((100 * f.median) / w.median).toFixed(0)} %; whole / doc_export alone ${(w.median / n.median).toFixed(2)}`);
} finally {
  await app.stop();
}

import { copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { invoke, launch, pressKeys, typeText } from './harness.mjs';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const app = await launch();
try {
  const b = app.browser;
  const dir = path.join(app.home.root, 'Documents', 'quillnest');
  mkdirSync(dir, { recursive: true });
  const note = path.join(dir, 'tour.md');
  copyFileSync('fixtures/preview-tour.md', note);
  await b.$('.statusbar').waitForExist({ timeout: 10000 });
  await b.execute(() => { window.__ev = []; window.__QUILLNEST__.listen('quillnest://blocks-updated', (e) => window.__ev.push(JSON.stringify(e.payload).slice(0, 300))); window.__errs = []; addEventListener('error', (e) => window.__errs.push(String(e.message))); addEventListener('unhandledrejection', (e) => window.__errs.push(String(e.reason))); });
  await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
  await sleep(3000);
  const line = await b.$('div.cm-line*=中文正文');
  await line.click();
  await pressKeys(app.display, 'End');
  await typeText(app.display, ' plus');
  await sleep(2000);
  console.log(await b.execute(() => ({ ev: window.__ev, errs: window.__errs, texts: [...document.querySelectorAll('.preview .md-block')].map((e) => e.textContent.slice(0, 40)).slice(0, 8), chunks: document.querySelectorAll('.md-chunk').length })));
  await b.saveScreenshot('/tmp/pvdbg/a.png');
} finally { await app.stop(); }

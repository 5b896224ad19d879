// bench_editor_typing: the page-side cost of one keystroke in the app's
// Markdown editor on a 1 MB note, in the real window, against the same
// keystrokes in a bare CodeMirror (same language, no listener) in the same
// web view. Typed with real key presses on the program's display.
//
//   QUILLNEST_BINARY=build/desktop/quillnest node bench/editor_typing/run.mjs
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, launch, typeText } from '../../tests/e2e/harness.mjs';
import { markdownFiles } from '../preview_latency/notes.mjs';
import { buildPages } from './bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const NOTE_BYTES = 1_000_000;
const TYPED = 200;
const WARMUP = 20;

// Real Markdown, not filler: the read-me and change-log files of the
// front-end's packages, in path order, cut at a line end near 1 MB.
function realMarkdown() {
  const files = markdownFiles([
    path.resolve(here, '../../frontend/node_modules'),
    path.resolve(here, '../../tests/e2e/node_modules'),
  ]);
  let text = '';
  for (const f of files) {
    text += readFileSync(f, 'utf8').replace(/\r\n?/g, '\n') + '\n\n';
    if (Buffer.byteLength(text) >= NOTE_BYTES) break;
  }
  const cut = Buffer.from(text).subarray(0, NOTE_BYTES).toString('utf8');
  return cut.slice(0, cut.lastIndexOf('\n') + 1);
}

// Plain lower-case prose, so no key starts list or fence markup.
function typedText(n) {
  const words = 'the quick notes keep every line of text in order while the preview follows along'.split(' ');
  let s = '';
  for (let i = 0; s.length < n; i++) s += words[(i * 7) % words.length] + ' ';
  return s.slice(0, n);
}

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { n: s.length, median: at(0.5), p95: at(0.95) };
};

// Mounts one editor in place of the page's content and starts timing: from
// each key press to the end of the editor update that took it in (for the
// app's editor that includes handing the batch to the send queue).
function mount(browser, kind, text, notePath) {
  return browser.execute(
    (kind, text, notePath) => {
      const w = window;
      w.__bench?.view.destroy();
      document.body.replaceChildren();
      const host = document.createElement('div');
      host.style.cssText = 'position:fixed;inset:0;font-size:16px;line-height:1.75';
      document.body.append(host);
      const bench = { samples: [], keysAt: [], view: null, settled: () => Promise.resolve() };
      w.__bench = bench;
      if (!w.__benchKeys) {
        w.__benchKeys = true;
        addEventListener('keydown', () => w.__bench.keysAt.push(performance.now()), true);
      }
      const bridge = w.__QUILLNEST__;
      if (kind === 'app') {
        const mounted = w.editorBench.mountApp(host, text, notePath, (cmd, args) => bridge.invoke(cmd, args));
        bench.view = mounted.view;
        bench.settled = mounted.settled;
      } else {
        bench.view = w.editorBench.mountBare(host, text);
      }
      const update = bench.view.update;
      // Updates that change no text (selection, focus, measuring) come
      // between a key and the one that takes it in: the key waits for that.
      // Keys that arrive while the page is busy share one update; each is
      // a sample of its own.
      bench.view.update = function (trs) {
        update.call(this, trs);
        if (!trs.some((tr) => tr.docChanged)) return;
        const at = performance.now();
        for (const key of bench.keysAt) bench.samples.push(at - key);
        bench.keysAt.length = 0;
      };
      const { doc } = bench.view.state;
      const at = doc.lineAt(Math.floor(doc.length / 2)).to;
      bench.view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
      bench.view.focus();
    },
    kind,
    text,
    notePath,
  );
}

// Slow enough that each key is taken in before the next one arrives, even on
// a loaded machine: one update per key.
const KEY_DELAY_MS = 120;

async function typeAndCollect(app, text) {
  const b = app.browser;
  const start = await b.execute(() => window.__bench.view.state.doc.length);
  await new Promise((r) => setTimeout(r, 500));
  const shown = await b.execute(() => {
    window.editorBench.parseVisible(window.__bench.view);
    return window.editorBench.cursorInView(window.__bench.view);
  });
  if (!shown) throw new Error("the editor does not show its cursor's line");
  await typeText(app.display, text.slice(0, WARMUP), KEY_DELAY_MS);
  await b.execute(() => {
    window.__bench.samples.length = 0;
    window.__bench.keysAt.length = 0;
  });
  await typeText(app.display, text.slice(WARMUP), KEY_DELAY_MS);
  // The page may still be taking in the last keys.
  for (const until = Date.now() + 60000; ; ) {
    const length = await b.execute(() => window.__bench.view.state.doc.length);
    if (length >= start + text.length) break;
    if (Date.now() > until) throw new Error(`only ${length - start} of ${text.length} keys arrived`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return b.execute(() => window.__bench.samples);
}

const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

async function main() {
  const note = realMarkdown();
  const pages = await buildPages();
  const app = await launch();
  try {
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    const notePath = path.join(dir, 'bench.md');
    writeFileSync(notePath, note);
    const opened = await invoke(app.browser, 'doc_open', { path: notePath });
    if (!opened.ok) throw new Error(opened.text);
    await app.browser.execute(`${pages}; window.editorBench = editorBench;`);
    const keys = typedText(WARMUP + TYPED);

    // A first round warms the page's compiled code for both editors alike;
    // then the bare editor, so no answer to the app's batches lands in its run.
    await mount(app.browser, 'bare', note, notePath);
    await typeAndCollect(app, keys.slice(0, 2 * WARMUP));
    await mount(app.browser, 'bare', note, notePath);
    const bareSamples = await typeAndCollect(app, keys);

    await mount(app.browser, 'app', note, notePath);
    const appSamples = await typeAndCollect(app, keys);
    // Every keystroke reached the native document, in order.
    const sent = await app.browser.executeAsync((done) => {
      const { settled, view } = window.__bench;
      settled().then(
        () => done({ text: view.state.doc.toString() }),
        (e) => done({ failure: String(e) }),
      );
    });
    if (sent.failure) throw new Error(`doc_edit failed: ${sent.failure}`);
    const saved = await invoke(app.browser, 'doc_save', { path: notePath });
    if (!saved.ok) throw new Error(saved.text);
    const agrees = readFileSync(notePath, 'utf8') === sent.text;

    const a = stats(appSamples);
    const b = stats(bareSamples);
    console.log('bench_editor_typing: page-side cost of one keystroke, from the key press to the end of the editor update');
    console.log(`note ${Buffer.byteLength(note)} bytes, ${note.split('\n').length} lines; ${TYPED} keys typed mid-note; load ${loadAverage()}`);
    console.log(`${'editor'.padEnd(44)} ${'keys'.padStart(7)} ${'median ms'.padStart(10)} ${'p95 ms'.padStart(8)}`);
    const row = (name, s) =>
      console.log(`${name.padEnd(44)} ${String(s.n).padStart(7)} ${s.median.toFixed(3).padStart(10)} ${s.p95.toFixed(3).padStart(8)}`);
    row('app editor (syntax dimming, batch queued)', a);
    row('bare CodeMirror (Markdown language only)', b);
    console.log(`ratio app/bare: median ${(a.median / b.median).toFixed(2)}x, p95 ${(a.p95 / b.p95).toFixed(2)}x (goal: within 1.5x)`);
    console.log(`native text after typing ${agrees ? 'equals' : 'DIFFERS FROM'} the editor's text`);
    if (!agrees) process.exitCode = 1;
  } finally {
    await app.stop();
  }
}

await main();

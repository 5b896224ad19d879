// bench_ai_stream: how long an AI answer piece takes from the fake model
// server, through the native request and its channel, to its text in the AI
// panel of the real window: median and p95 over a 2,000-piece stream.
// Baseline in the same run: the same pieces' arrival at a bare listener of
// the channel event in the page (the bridge alone, no store, no panel).
// Two answers: paragraphs as a model writes them, then one 2,000-piece
// paragraph (the worst case for the panel's layout).
//
//   QUILLNEST_BINARY=build/desktop/quillnest node bench/ai_stream/run.mjs
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { startFakeProvider } from '../../tests/e2e/fake_provider.mjs';
import { invoke, launch, sandboxHome } from '../../tests/e2e/harness.mjs';

const PIECES = 2000;
const GAP_MS = 5;
const FRAME_MS = 16;
const PARAGRAPH = 40; // pieces

// Both processes read the same wall clock, in milliseconds with fractions.
const wallNow = () => performance.timeOrigin + performance.now();

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { n: s.length, median: at(0.5), p95: at(0.95), max: s[s.length - 1] };
};
const ms = (x) => `${x.toFixed(2)} ms`;

// Chinese prose in pieces of one to four characters, each tagged with its
// number so the page can tell when it is shown.
const PROSE = '写作是一种把零散念头慢慢收拢的过程，笔下的每一句都在回应上一句，也在为下一句铺路。';
function answer(paragraphs) {
  return Array.from({ length: PIECES }, (_, i) => {
    const start = (i * 3) % (PROSE.length - 4);
    const text = PROSE.slice(start, start + 1 + (i % 4));
    return `${text}〔${i}〕${paragraphs && i % PARAGRAPH === PARAGRAPH - 1 ? '\n\n' : ''}`;
  });
}

let written = [];
const provider = await startFakeProvider({ gapMs: GAP_MS, onPieceWritten: (i) => (written[i] = wallNow()) });

// The assist is on from the start, with a local model server (no key).
const home = sandboxHome();
const settingsDir = path.join(home.env.XDG_CONFIG_HOME, 'com.quillnest.desktop');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(
  path.join(settingsDir, 'byok.json'),
  JSON.stringify({ provider: 'local', apiKey: '', model: 'bench', localBaseUrl: provider.origin, enabled: true, sendPreview: false }),
);
const app = await launch({ home });
const b = app.browser;

// Selects the note's text (the panel opens), chooses 续写 (no length
// check) and records in the page, for each piece, its arrival at a bare
// channel listener, its text in the panel and the frame that shows it.
async function stream(pieces) {
  provider.setPieces(pieces);
  written = new Array(pieces.length);
  await b.executeAsync((count, done) => {
    const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
    view.dispatch({ selection: { anchor: 0, head: 3 } });
    const t = () => performance.timeOrigin + performance.now();
    const bench = (window.__bench = { arrived: new Array(count), shown: new Array(count), framed: new Array(count), gaps: [] });
    let lastFrame = null;
    const frames = (at) => {
      if (lastFrame !== null) bench.gaps.push(at - lastFrame);
      lastFrame = at;
      if (!bench.stopped) requestAnimationFrame(frames);
    };
    requestAnimationFrame(frames);
    window.__benchStop?.();
    let next = 0;
    const observer = new MutationObserver(() => {
      const box = document.querySelector('.ai-panel .draft');
      if (!box) return;
      const text = box.textContent;
      const now = t();
      const fresh = [];
      while (next < count && text.includes(`〔${next}〕`)) {
        bench.shown[next] = now;
        fresh.push(next++);
      }
      if (fresh.length)
        requestAnimationFrame((frame) => {
          for (const i of fresh) bench.framed[i] = performance.timeOrigin + frame;
        });
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    window.__QUILLNEST__
      .listen('quillnest://channel', (e) => {
        const m = /〔(\d+)〕/.exec(e.payload.message);
        if (m) bench.arrived[Number(m[1])] = t();
      })
      .then((unlisten) => {
        window.__benchStop = () => {
          unlisten();
          observer.disconnect();
        };
        done();
      });
  }, pieces.length);
  await b.$('.ai-panel.open').waitForDisplayed();
  await b.$('.ai-panel').$('button=续写').click();
  const started = wallNow();
  await b.$('.ai-panel button.send').click();
  await b.$('.ai-panel').$('button=Done').waitForExist({ timeout: 120000, interval: 200 });
  const elapsed = wallNow() - started;
  const page = await b.execute(() => {
    window.__bench.stopped = true;
    return window.__bench;
  });
  await b.$('.ai-panel').$('button=拒绝').click();
  await b.$('.ai-panel').$('button[aria-label="关闭"]').click();
  const delay = (times) => times.map((t, i) => t - written[i]).filter((d) => Number.isFinite(d));
  return {
    elapsed,
    arrived: stats(delay(page.arrived)),
    shown: stats(delay(page.shown)),
    framed: stats(delay(page.framed)),
    gaps: stats(page.gaps),
  };
}

try {
  const dir = path.join(app.home.root, 'Documents', 'quillnest');
  mkdirSync(dir, { recursive: true });
  const note = path.join(dir, 'bench.md');
  writeFileSync(note, '写作者\n');
  await b.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
  await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
  await b.waitUntil(() => b.execute(() => document.querySelector('.cm-content')?.textContent === '写作者'), {
    timeout: 10000,
  });

  // The clocks agree if the page's time falls between two readings here.
  const before = wallNow();
  const pageTime = await b.execute(() => performance.timeOrigin + performance.now());
  const after = wallNow();
  console.log(`bench_ai_stream: ${PIECES} pieces, one every ${GAP_MS} ms`);
  console.log(`  clock check: page time ${pageTime >= before && pageTime <= after ? 'within' : 'OUTSIDE'} a ${ms(after - before)} window`);

  for (const [name, paragraphs] of [[`paragraphs of ${PARAGRAPH} pieces`, true], ['one paragraph', false]]) {
    const r = await stream(answer(paragraphs));
    console.log(`  ${name} (stream took ${ms(r.elapsed)}):`);
    console.log(`    server write -> page listener (baseline): median ${ms(r.arrived.median)}, p95 ${ms(r.arrived.p95)}, max ${ms(r.arrived.max)} (n=${r.arrived.n})`);
    console.log(`    server write -> text in the panel:         median ${ms(r.shown.median)}, p95 ${ms(r.shown.p95)}, max ${ms(r.shown.max)} (n=${r.shown.n})`);
    console.log(`    server write -> frame showing it:          median ${ms(r.framed.median)}, p95 ${ms(r.framed.p95)}, max ${ms(r.framed.max)} (n=${r.framed.n})`);
    console.log(`    frame gaps meanwhile: median ${ms(r.gaps.median)}, p95 ${ms(r.gaps.p95)}, max ${ms(r.gaps.max)} (n=${r.gaps.n})`);
    console.log(`    ratio panel/baseline: median ${(r.shown.median / r.arrived.median).toFixed(2)}, p95 ${(r.shown.p95 / r.arrived.p95).toFixed(2)}`);
    console.log(`    goal: p95 to the panel under one frame (${FRAME_MS} ms): ${r.shown.p95 < FRAME_MS ? 'met' : 'NOT met'}`);
  }
} finally {
  await app.stop();
  await provider.close();
  rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
}

// bench_preview_latency: from a key press in the editor to the end of the
// frame in which the preview shows the change, in the real window on the real
// engine, for notes of 1,000 and 13,000 blocks and of 5 and 20 MB. Two
// baselines in the same run, interleaved with it: the same keystrokes with
// the preview hidden (editor mode), to the end of the first frame after the
// engine's update arrives, and a bare CodeMirror (Markdown language, no
// listener) on the same note in the same web view, to the end of the frame
// after its update. Typed with real key presses on the program's display.
//
// Before the typing, each note's opening: `doc_open` alone, then the time
// from the open request to the frame in which the editor shows the text and
// the preview its first screen, and the web process's memory (PSS) with the
// note open beside the bare CodeMirror holding the same text in the same web
// view. --load-only measures the opening alone.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest taskset -c 4-7 node bench/preview_latency/run.mjs [1000] [13000] [5MB] [20MB] [--load-only]
import { mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, launch, pressKeys, typeText, xdotool } from '../../tests/e2e/harness.mjs';
import { buildPages } from '../editor_typing/bundle.mjs';
import { realNote } from './notes.mjs';
import { webProcessPss } from './processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const NOTES = [
  { name: '1,000 blocks', key: '1000', blocks: 1000 },
  { name: '13,000 blocks', key: '13000', blocks: 13000 },
  { name: '5 MB', key: '5MB', bytes: 5_000_000 },
  { name: '20 MB', key: '20MB', bytes: 20_000_000 },
];
const ROUNDS = 2;
const TYPED = 30; // characters per round and mode
const ENTERS = 8; // Enter presses per round and mode
const WARMUP = 6;
const MODES = ['shown', 'hidden', 'bare'];
// The notes to measure may be named on the command line (1000 13000 5MB 20MB).
const args = process.argv.slice(2);
const loadOnly = args.includes('--load-only');
const named = NOTES.filter((n) => args.includes(n.key));
const notes = named.length ? named : NOTES;
// How long the whole preview may take to draw before the note is measured as it is.
const DRAWN_WITHIN_MS = 240000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const emit = (b, event, payload) => invoke(b, 'plugin:event|emit', { event, payload });
const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))] ?? NaN;
  return { n: s.length, median: at(0.5), p95: at(0.95), max: s[s.length - 1] ?? NaN };
};

// Page-side probes, one record per key press: the key, the edit batch sent,
// the update's arrival (seen where the bridge parses it, before any
// listener), the end of its parse, the end of the app's merge, the patch in
// the preview's frame, the start of the frame that shows it (its animation
// frame callbacks) and the end of that frame. The end of a frame is the
// first task after it: the page's style, layout and paint of that frame are
// done by then.
function installProbes(browser) {
  return browser.execute(() => {
    const w = window;
    if (w.__latency) return;
    const rec = { mode: 'shown', keys: [], done: 0 };
    w.__latency = rec;
    const now = () => performance.now();
    const current = () => rec.keys[rec.keys.length - 1];
    const mark = (name) => {
      const k = current();
      if (k && k[name] === undefined) k[name] = now();
    };
    const afterFrame = new MessageChannel();
    afterFrame.port1.onmessage = () => {
      const k = current();
      if (k && k.frameEnd === undefined) {
        k.frameEnd = now();
        rec.done++;
      }
    };
    const endOfThisFrame = () => afterFrame.port2.postMessage(null);
    const endOfNextFrame = () =>
      requestAnimationFrame(() => {
        mark('raf');
        endOfThisFrame();
      });
    addEventListener('keydown', () => rec.keys.push({ key: now() }), true);
    const parse = JSON.parse;
    JSON.parse = function (text, reviver) {
      const update = typeof text === 'string' && text.startsWith('{"path":') && text.includes('"lineShift"');
      if (update) mark('event');
      const value = parse.call(this, text, reviver);
      if (update) mark('parsed');
      return value;
    };
    w.__quillnestPreviewProbe = (stage) => {
      if (stage === 'edits-sent') mark('sent');
      else if (stage === 'merge-end') {
        mark('merged');
        if (rec.mode === 'hidden') endOfNextFrame();
      } else if (stage === 'patch-start') mark('patchStart');
      else if (stage === 'patch-end' && current()?.merged !== undefined) {
        mark('patchEnd');
        requestAnimationFrame(() => mark('raf'));
        endOfThisFrame();
      }
    };
    // The bare editor: the frame after the update that took the key in.
    w.__bareUpdated = () => {
      mark('updated');
      endOfNextFrame();
    };
  });
}

function resetProbes(browser, mode) {
  return browser.execute((mode) => {
    const rec = window.__latency;
    rec.keys.length = 0;
    rec.done = 0;
    rec.mode = mode;
  }, mode);
}

// Keys one at a time, each after the frame of the last one, so that a figure
// is one key's latency and no queue of keys waiting behind it. The window
// keeps the keyboard focus between keys: one xdotool call a key.
async function typeEach(app, text) {
  const b = app.browser;
  await typeText(app.display, '', 0);
  let waited = await b.execute(() => window.__latency.done);
  for (const ch of text) {
    await xdotool(app.display, ch === '\n' ? ['key', 'Return'] : ['type', '--delay', '0', '--', ch]);
    waited++;
    // Waited for in the page: one round trip, not a poll over WebDriver.
    await b.executeAsync((n, done) => {
      const until = performance.now() + 10000;
      const check = () => (window.__latency.done >= n || performance.now() > until ? done() : setTimeout(check, 2));
      check();
    }, waited);
  }
}

// Puts the app editor's cursor at the end of a paragraph in the middle of
// the note: a click on that preview block makes the editor jump to its line.
async function cursorToMiddle(b, display) {
  // A long note's preview draws the blocks near its view: from the middle
  // on, the view moves on until a plain paragraph is drawn.
  let from = null;
  for (let tries = 0; ; tries++) {
    from = await b.execute((from) => {
      const blocks = [...document.querySelectorAll('.preview article .md-block')];
      from ??= Math.floor(blocks.length / 2);
      const mid = blocks
        .slice(from)
        .find((el) => el.firstElementChild?.localName === 'p' && !el.textContent.includes('$') && !el.querySelector('a, .katex'));
      if (mid) {
        mid.scrollIntoView({ block: 'center' });
        mid.firstElementChild.click();
        return -1;
      }
      const drawn = blocks.slice(from).filter((el) => el.firstElementChild);
      const next = drawn.length ? blocks.indexOf(drawn[drawn.length - 1]) + 1 : from;
      blocks[Math.min(next, blocks.length - 1)].scrollIntoView({ block: 'center' });
      return next;
    }, from);
    if (from < 0) break;
    if (tries === 50) throw new Error('no plain paragraph drawn after the middle of the note');
    await sleep(200);
  }
  await sleep(500);
  await pressKeys(display, 'End');
  await sleep(300);
}

async function setMode(b, mode) {
  const editorMode = () => b.execute(() => document.querySelector('main.main')?.classList.contains('mode-editor'));
  // split → editor → preview → split
  if (mode === 'hidden' && !(await editorMode())) await emit(b, 'quillnest://menu-action', 'cycle-view');
  if (mode !== 'hidden' && (await editorMode())) {
    await emit(b, 'quillnest://menu-action', 'cycle-view');
    await emit(b, 'quillnest://menu-action', 'cycle-view');
  }
  await sleep(900);
}

// A bare CodeMirror over the whole window with the note's text, its cursor
// at the end of the line in the middle of the note, scrolled into its view
// and parsed up to the end of that view.
async function mountBare(b, text) {
  const shown = await b.executeAsync((text, done) => {
    const host = document.createElement('div');
    host.id = 'bare-bench';
    host.style.cssText = 'position:fixed;inset:0;z-index:100000;background:#fff;font-size:16px;line-height:1.75';
    document.body.append(host);
    const view = window.editorBench.mountBare(host, text);
    // The bare editor has no key bindings, and the web view's own Enter
    // reached it only now and then: Enter puts in a line break, as a
    // binding would.
    host.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      const { from, to } = view.state.selection.main;
      view.dispatch({ changes: { from, to, insert: '\n' }, selection: { anchor: from + 1 }, scrollIntoView: true, userEvent: 'input' });
    });
    const update = view.update;
    view.update = function (trs) {
      update.call(this, trs);
      if (trs.some((tr) => tr.docChanged)) window.__bareUpdated();
    };
    const { doc } = view.state;
    view.dispatch({ selection: { anchor: doc.lineAt(Math.floor(doc.length / 2)).to }, scrollIntoView: true });
    view.focus();
    window.__bareView = view;
    // The scroll to the cursor is made with the view's next measure.
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        window.editorBench.parseVisible(view);
        done(window.editorBench.cursorInView(view));
      }),
    );
  }, text);
  if (!shown) throw new Error("the bare editor does not show its cursor's line");
}

// The page lets go of the editor too: kept, the next round's bare editor of
// a 20 MB note came up beside it, and the web process, past 4 GiB, spent
// minutes collecting while the WebDriver call waited.
const unmountBare = (b) =>
  b.execute(() => {
    window.__bareView?.destroy();
    delete window.__bareView;
    document.getElementById('bare-bench')?.remove();
  });

// `doc_open` through the page's bridge, timed in the page: the command and
// the page's taking in of its answer. Only the block count comes back.
function timedOpen(b, notePath) {
  return b.executeAsync((notePath, done) => {
    const t0 = performance.now();
    window.__QUILLNEST__.invoke('doc_open', { path: notePath }).then(
      (v) => done({ ms: performance.now() - t0, blocks: v.blocks.length }),
      (e) => done({ error: String(e) }),
    );
  }, notePath);
}

// From the open request (as a dropped file) to the end of the first frame in
// which the editor shows the note's text and blocks with text fill the
// preview to the bottom of its pane (or the whole note is shorter). Timed in
// the page, waited for from here: a long wait outlasts a WebDriver request.
async function timedShow(b, notePath, firstLine) {
  await b.execute(
    (notePath, firstLine) => {
      const t0 = performance.now();
      const editorShows = () => document.querySelector('.editor-pane .cm-content')?.textContent.includes(firstLine);
      const previewShows = () => {
        const pane = document.querySelector('.preview')?.getBoundingClientRect();
        if (!pane || pane.height === 0) return false;
        // A point may fall between two blocks: a few near the bottom are tried.
        for (let dy = 24; dy < 200; dy += 16) {
          const at = document.elementFromPoint(pane.left + pane.width / 3, pane.bottom - dy)?.closest('.md-block');
          if (at && at.textContent.trim() !== '') return true;
        }
        const last = document.querySelector('.preview article > :last-child');
        return Boolean(last && last.getBoundingClientRect().bottom < pane.bottom - 24);
      };
      window.__shown = null;
      const check = () => {
        if (editorShows() && previewShows()) return setTimeout(() => (window.__shown = performance.now() - t0), 0);
        requestAnimationFrame(check);
      };
      window.__QUILLNEST__.invoke('plugin:event|emit', { event: 'quillnest://drop-open', payload: [notePath] });
      requestAnimationFrame(check);
    },
    notePath,
    firstLine,
  );
  let ms = null;
  await b.waitUntil(async () => (ms = await b.execute(() => window.__shown)) !== null, {
    timeout: DRAWN_WITHIN_MS,
    interval: 250,
    timeoutMsg: `the note did not show within ${DRAWN_WITHIN_MS / 1000} s`,
  });
  return { ms };
}

// The web process's memory with a bare CodeMirror holding the text over the
// program's page, which shows no note.
async function bareMemory(app, text) {
  await mountBare(app.browser, text);
  await sleep(3000);
  return webProcessPss(app.program.pid);
}

// The opening of one note: doc_open alone, then the open in the app.
async function measureLoad(app, text, notePath) {
  const b = app.browser;
  const pid = app.program.pid;
  const opened = await timedOpen(b, notePath);
  if (opened.error) throw new Error(opened.error);
  await invoke(b, 'doc_close', { path: notePath });
  const load = [os.loadavg()[0]];
  const shown = await timedShow(b, notePath, text.slice(0, text.indexOf('\n')).trim().slice(0, 24));
  const t0 = Date.now();
  const drawn = await b
    .waitUntil(() => b.execute((n) => document.querySelectorAll('.preview article .md-block').length === n, opened.blocks), {
      timeout: DRAWN_WITHIN_MS,
      interval: 500,
    })
    .then(
      () => true,
      () => false,
    );
  const drawnMs = Date.now() - t0 + shown.ms;
  await sleep(3000);
  load.push(os.loadavg()[0]);
  return { blocks: opened.blocks, openMs: opened.ms, shownMs: shown.ms, drawn, drawnMs, pss: webProcessPss(pid), load };
}

function reportLoad(results) {
  console.log('opening: doc_open alone; open request to the editor text and the preview first screen; web process PSS with the note open vs a bare CodeMirror with the same text');
  for (const { r, l } of results) {
    console.log(
      `${r.note.name.padEnd(14)} ${String(l.blocks).padStart(7)} blocks: doc_open ${l.openMs.toFixed(0)} ms, shown ${l.shownMs.toFixed(0)} ms (${(l.shownMs / l.openMs).toFixed(2)}x doc_open), ` +
        `whole preview ${l.drawn ? `drawn in ${(l.drawnMs / 1000).toFixed(1)} s` : `not drawn after ${(l.drawnMs / 1000).toFixed(0)} s`}; ` +
        `web PSS ${l.pss.toFixed(0)} MiB vs bare ${l.barePss.toFixed(0)} MiB (${(l.pss / l.barePss).toFixed(2)}x); load ${l.load.map((x) => x.toFixed(2)).join('..')}`,
    );
  }
  const at = (key) => results.find((x) => x.r.note.key === key)?.l;
  const [five, twenty] = [at('5MB'), at('20MB')];
  if (five && twenty) console.log(`doc_open 20 MB / 5 MB: ${(twenty.openMs / five.openMs).toFixed(2)}x (text ${(twenty.bytes / five.bytes).toFixed(2)}x)`);
}

function typedText(n) {
  const words = 'the quick notes keep every line of text in order while the preview follows along'.split(' ');
  let s = '';
  for (let i = 0; s.length < n; i++) s += words[(i * 7) % words.length] + ' ';
  return s.slice(0, n);
}

// One sample per key press that was followed by its frame.
function samples(keys) {
  const out = [];
  for (const k of keys) {
    if (k.frameEnd === undefined) continue;
    const between = (a, b) => (a === undefined || b === undefined ? undefined : b - a);
    out.push({
      total: k.frameEnd - k.key,
      editor: between(k.key, k.sent ?? k.updated),
      transport: between(k.sent, k.event),
      parse: between(k.event, k.parsed),
      merge: between(k.parsed, k.merged),
      wait: between(k.merged, k.patchStart),
      patch: between(k.patchStart, k.patchEnd),
      frame: between(k.patchEnd ?? k.merged ?? k.updated, k.frameEnd),
      // The frame: waiting for its start, then its style, layout and paint.
      toFrame: between(k.patchEnd ?? k.merged ?? k.updated, k.raf),
      render: between(k.raf, k.frameEnd),
    });
  }
  return out;
}

async function measure(app, mode, text, isEnter) {
  const b = app.browser;
  await resetProbes(b, mode);
  await typeEach(app, text.slice(0, WARMUP));
  await resetProbes(b, mode);
  await typeEach(app, text.slice(WARMUP));
  await sleep(300);
  const keys = await b.execute(() => window.__latency.keys);
  const editorOnly = await b.execute(() => document.querySelector('main.main')?.classList.contains('mode-editor'));
  if (mode !== 'bare' && editorOnly !== (mode === 'hidden')) throw new Error(`typed in the ${mode} mode with the preview ${editorOnly ? 'hidden' : 'shown'}`);
  // Of "w" and Enter typed in turn, every second key is an Enter.
  return samples(isEnter ? keys.filter((_, i) => i % 2 === 1) : keys);
}

function report(results) {
  console.log('bench_preview_latency: key press in the editor to the end of the frame that shows the change');
  console.log(
    `load ${loadAverage()}; per note and mode ${ROUNDS} x ${TYPED} characters and ${ROUNDS} x ${ENTERS} Enter presses typed mid-note, each key after the last one's frame; modes interleaved`,
  );
  const parts = ['editor', 'transport', 'parse', 'merge', 'wait', 'patch', 'frame', 'toFrame', 'render'];
  console.log(
    `${'note'.padEnd(26)} ${'keys'.padEnd(6)} ${'mode'.padEnd(7)} ${'n'.padStart(4)} ${'median'.padStart(8)} ${'p95'.padStart(8)} ${'max'.padStart(8)}` +
      ` | medians: ${['editor', 'ipc+eng', 'parse', 'merge', 'wait', 'patch', 'frame', 'to-frame', 'render'].map((s) => s.padStart(9)).join('')}`,
  );
  const ms = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-').padStart(9);
  const summary = [];
  for (const r of results) {
    const label = `${r.blocks} blocks, ${(r.bytes / 1e6).toFixed(2)} MB`;
    for (const [kind, lists] of [
      ['chars', r.chars],
      ['Enter', r.enters],
    ]) {
      for (const mode of MODES) {
        const list = lists[mode];
        const t = stats(list.map((s) => s.total));
        const part = (k) => stats(list.map((s) => s[k]).filter((v) => v !== undefined)).median;
        console.log(
          `${label.padEnd(26)} ${kind.padEnd(6)} ${mode.padEnd(7)} ${String(t.n).padStart(4)} ${ms(t.median)} ${ms(t.p95)} ${ms(t.max)} | ${' '.repeat(9)}` +
            parts.map((k) => ms(part(k))).join(''),
        );
      }
    }
    const all = (mode) => stats([...r.chars[mode], ...r.enters[mode]].map((s) => s.total));
    const [shown, hidden, bare] = MODES.map(all);
    console.log(
      `${''.padEnd(26)} ratios of p95, all keys: shown/bare ${(shown.p95 / bare.p95).toFixed(2)}x, shown/hidden ${(shown.p95 / hidden.p95).toFixed(2)}x, hidden/bare ${(hidden.p95 / bare.p95).toFixed(2)}x; load while measured ${Math.min(...r.load).toFixed(2)}..${Math.max(...r.load).toFixed(2)}`,
    );
    summary.push({ r, shown, bare });
  }
  const byBlocks = (n) => summary.find((s) => s.r.note.blocks === n);
  const small = byBlocks(1000);
  const large = byBlocks(13000);
  if (small && large) console.log(`13,000/1,000 blocks, key to preview frame p95: ${(large.shown.p95 / small.shown.p95).toFixed(2)}x`);
  for (const { r, shown, bare } of summary) {
    console.log(
      `${r.note.name}: key to preview frame p95 ${shown.p95.toFixed(1)} ms, bare CodeMirror p95 ${bare.p95.toFixed(1)} ms, ratio ${(shown.p95 / bare.p95).toFixed(2)}x`,
    );
  }
  return summary;
}

// A program of its own for each note and for each bare page, so that no
// figure carries what an earlier one left to the garbage collector.
async function started(pages) {
  const app = await launch();
  try {
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    // A long note's opening is waited for in the page.
    await app.browser.setTimeout({ script: 300000 });
    await app.browser.execute(`${pages}; window.editorBench = editorBench;`);
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    return { app, dir };
  } catch (e) {
    await app.stop();
    throw e;
  }
}

async function typeRounds(app, note, blocks, text) {
  const b = app.browser;
  await installProbes(b);
  const r = { note, blocks, bytes: Buffer.byteLength(text), chars: {}, enters: {}, load: [] };
  for (const m of MODES) {
    r.chars[m] = [];
    r.enters[m] = [];
  }
  for (let round = 0; round < ROUNDS; round++) {
    for (const mode of MODES) {
      if (mode === 'bare') {
        await mountBare(b, text);
        await sleep(500);
      } else {
        // The click that puts the cursor there shows the preview, so it
        // comes before the mode is set.
        await setMode(b, 'shown');
        await cursorToMiddle(b, app.display);
        if (mode !== 'shown') await setMode(b, mode);
      }
      r.chars[mode].push(...(await measure(app, mode, typedText(WARMUP + TYPED), false)));
      r.enters[mode].push(...(await measure(app, mode, 'w\n'.repeat(ENTERS + WARMUP / 2), true)));
      if (mode === 'bare') await unmountBare(b);
      r.load.push(os.loadavg()[0]);
      console.error(`${note.name}: round ${round + 1} ${mode} done, load ${loadAverage()}`);
    }
  }
  return r;
}

async function main() {
  const pages = await buildPages();
  const results = [];
  const loads = [];
  let failure = null;
  const dirs = [path.resolve(here, '../../frontend/node_modules'), path.resolve(here, '../../tests/e2e/node_modules')];
  try {
    for (const note of notes) {
      // A title of its own: the editor is seen to show this note.
      const text = `# Benchmark note of ${note.name}\n\n${realNote(note, dirs)}`;
      const bare = await started(pages);
      let barePss;
      try {
        barePss = await bareMemory(bare.app, text);
      } finally {
        await bare.app.stop();
      }
      const { app, dir } = await started(pages);
      try {
        const notePath = path.join(dir, `bench-${note.key}.md`);
        writeFileSync(notePath, text);
        const l = { ...(await measureLoad(app, text, notePath)), barePss, bytes: Buffer.byteLength(text) };
        loads.push({ r: { note }, l });
        console.error(`${note.name}: opened, ${JSON.stringify(l)}`);
        if (loadOnly || !l.drawn) continue;
        const r = await typeRounds(app, note, l.blocks, text);
        results.push(r);
        // What is measured so far, should a later note not finish.
        console.error(JSON.stringify({ note: note.name, summary: report([r]).map((x) => [x.shown.p95, x.bare.p95]) }));
      } finally {
        await app.stop();
      }
    }
  } catch (e) {
    // What was measured before the failure is still printed.
    failure = e;
  }

  reportLoad(loads);
  const summary = loadOnly ? [] : report(results);
  if (failure) console.error(failure);
  if (failure || loads.length < notes.length || (!loadOnly && (summary.length < notes.length || summary.some((s) => s.shown.n < 5)))) process.exitCode = 1;
}

await main();

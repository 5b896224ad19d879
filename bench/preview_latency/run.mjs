// bench_preview_latency: from a key press in the editor to the end of the
// frame in which the preview shows the change, in the real window on the real
// engine, for notes of 1,000 and 13,000 blocks and one of 5 MB. Two
// baselines in the same run, interleaved with it: the same keystrokes with
// the preview hidden (editor mode), to the end of the first frame after the
// engine's update arrives, and a bare CodeMirror (Markdown language, no
// listener) on the same note in the same web view, to the end of the frame
// after its update. Typed with real key presses on the program's display.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest taskset -c 4-7 node bench/preview_latency/run.mjs [1000] [13000] [5MB]
import { mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, launch, pressKeys, typeText, xdotool } from '../../tests/e2e/harness.mjs';
import { buildPages } from '../editor_typing/bundle.mjs';
import { realNote } from './notes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const NOTES = [
  { name: '1,000 blocks', blocks: 1000 },
  { name: '13,000 blocks', blocks: 13000 },
  { name: '5 MB', bytes: 5_000_000 },
];
const ROUNDS = 2;
const TYPED = 30; // characters per round and mode
const ENTERS = 8; // Enter presses per round and mode
const WARMUP = 6;
const MODES = ['shown', 'hidden', 'bare'];
// The notes to measure may be named on the command line (1000 13000 5MB).
const notes = process.argv.length > 2 ? NOTES.filter((n) => process.argv.slice(2).includes(String(n.blocks ?? '5MB'))) : NOTES;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const emit = (b, event, payload) => invoke(b, 'plugin:event|emit', { event, payload });
const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))] ?? NaN;
  return { n: s.length, median: at(0.5), p95: at(0.95) };
};

// Page-side probes, one record per key press: the key, the edit batch sent,
// the update's arrival (seen where the bridge parses it, before any
// listener), the end of its parse, the end of the app's merge, the patch in
// the preview's frame and the end of the frame that shows it. The end of a
// frame is the first task after it: the page's style, layout and paint of
// that frame are done by then.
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
    const endOfNextFrame = () => requestAnimationFrame(endOfThisFrame);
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
  await b.execute(() => {
    const blocks = [...document.querySelectorAll('.preview article .md-block')];
    const mid = blocks
      .slice(Math.floor(blocks.length / 2))
      .find((el) => el.firstElementChild?.localName === 'p' && !el.textContent.includes('$') && !el.querySelector('a, .katex'));
    mid.scrollIntoView({ block: 'center' });
    mid.firstElementChild.click();
  });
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
// at the end of the line in the middle of the note.
function mountBare(b, text) {
  return b.execute((text) => {
    const host = document.createElement('div');
    host.id = 'bare-bench';
    host.style.cssText = 'position:fixed;inset:0;z-index:100000;background:#fff;font-size:16px;line-height:1.75';
    document.body.append(host);
    const view = window.editorBench.mountBare(host, text);
    const update = view.update;
    view.update = function (trs) {
      update.call(this, trs);
      if (trs.some((tr) => tr.docChanged)) window.__bareUpdated();
    };
    const { doc } = view.state;
    view.dispatch({ selection: { anchor: doc.lineAt(Math.floor(doc.length / 2)).to }, scrollIntoView: true });
    view.focus();
    window.__bareView = view;
    window.editorBench.parseVisible(view);
  }, text);
}

const unmountBare = (b) =>
  b.execute(() => {
    window.__bareView?.destroy();
    document.getElementById('bare-bench')?.remove();
  });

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
  const parts = ['editor', 'transport', 'parse', 'merge', 'wait', 'patch', 'frame'];
  console.log(
    `${'note'.padEnd(26)} ${'keys'.padEnd(6)} ${'mode'.padEnd(7)} ${'n'.padStart(4)} ${'median'.padStart(8)} ${'p95'.padStart(8)}` +
      ` | medians: ${['editor', 'ipc+eng', 'parse', 'merge', 'wait', 'patch', 'frame'].map((s) => s.padStart(8)).join('')}`,
  );
  const ms = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-').padStart(8);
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
          `${label.padEnd(26)} ${kind.padEnd(6)} ${mode.padEnd(7)} ${String(t.n).padStart(4)} ${ms(t.median)} ${ms(t.p95)} | ${' '.repeat(9)}` +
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

async function main() {
  const pages = await buildPages();
  const app = await launch();
  const results = [];
  let failure = null;
  try {
    const b = app.browser;
    await b.$('.statusbar').waitForExist({ timeout: 10000 });
    await b.execute(`${pages}; window.editorBench = editorBench;`);
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    const dirs = [path.resolve(here, '../../frontend/node_modules'), path.resolve(here, '../../tests/e2e/node_modules')];
    for (const note of notes) {
      const text = realNote(note, dirs);
      const notePath = path.join(dir, `bench-${note.blocks ?? note.bytes}.md`);
      writeFileSync(notePath, text);
      const opened = await invoke(b, 'doc_open', { path: notePath });
      if (!opened.ok) throw new Error(opened.text);
      const blocks = opened.value.blocks.length;
      await emit(b, 'quillnest://drop-open', [notePath]);
      await b.waitUntil(() => b.execute((n) => document.querySelectorAll('.preview article .md-block').length === n, blocks), {
        timeout: 240000,
        interval: 500,
        timeoutMsg: 'the preview did not draw the note',
      });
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
      results.push(r);
      // What is measured so far, should a later note not finish.
      console.error(JSON.stringify({ note: note.name, summary: report([r]).map((x) => [x.shown.p95, x.bare.p95]) }));
      await setMode(b, 'shown');
      await invoke(b, 'doc_close', { path: notePath });
    }
  } catch (e) {
    // What was measured before the failure is still printed.
    failure = e;
  } finally {
    await app.stop();
  }

  const summary = report(results);
  if (failure) console.error(failure);
  if (failure || summary.length < notes.length || summary.some((s) => s.shown.n < 5)) process.exitCode = 1;
}

await main();

// bench_preview_latency: from a key press in the editor to the frame in
// which the preview shows the change, in the real window on the real engine,
// for notes of 1,000 and 13,000 blocks. The baseline is the same keystrokes
// with the preview hidden (editor mode), measured to the first frame after
// the engine's update arrives. Typed with real key presses on the program's
// display.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest node bench/preview_latency/run.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, launch, pressKeys, typeText } from '../../tests/e2e/harness.mjs';
import { realNote } from './notes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SIZES = [1000, 13000];
const TYPED = 200;
const ENTERS = 30;
const WARMUP = 10;
const KEY_DELAY_MS = 60;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))] ?? NaN;
  return { n: s.length, median: at(0.5), p95: at(0.95) };
};

const emit = (b, event, payload) => invoke(b, 'plugin:event|emit', { event, payload });

// Page-side probes: key presses, the doc_edit sent, the update's arrival,
// the preview's own stages (merge, patch) and the frame that follows.
function installProbes(browser) {
  return browser.execute(() => {
    const w = window;
    if (w.__latency) return;
    const rec = { keys: [], sends: [], events: [], stages: [], done: [], visible: true };
    w.__latency = rec;
    addEventListener('keydown', (e) => rec.keys.push([performance.now(), e.key]), true);
    const bridge = w.__QUILLNEST__;
    const send = bridge.invoke.bind(bridge);
    bridge.invoke = (cmd, args) => {
      if (cmd === 'doc_edit') rec.sends.push(performance.now());
      return send(cmd, args);
    };
    w.__quillnestPreviewProbe = (stage) => rec.stages.push([performance.now(), stage]);
    bridge.listen('quillnest://blocks-updated', () => {
      const at = performance.now();
      rec.events.push(at);
      let frames = 0;
      const frame = () => {
        // The preview draws in the frame after the update; wait for its patch.
        const patched = rec.stages.some(([t, s]) => s === 'patch-end' && t > at);
        if (rec.visible && !patched && ++frames < 4) return requestAnimationFrame(frame);
        document.querySelector('.preview article')?.getBoundingClientRect();
        rec.done.push([at, performance.now()]);
      };
      requestAnimationFrame(frame);
    });
  });
}

function resetProbes(browser, visible) {
  return browser.execute((visible) => {
    const rec = window.__latency;
    for (const k of ['keys', 'sends', 'events', 'stages', 'done']) rec[k].length = 0;
    rec.visible = visible;
  }, visible);
}

// One sample per key press that changed the document: the first update after
// it, that update's frame, and the preview's stages between the two.
function samples(rec, wanted) {
  const out = [];
  for (const [t0, key] of rec.keys) {
    if (!wanted(key)) continue;
    const send = rec.sends.find((t) => t >= t0);
    const ev = rec.events.find((t) => t >= t0);
    if (send === undefined || ev === undefined) continue;
    const done = rec.done.find(([at]) => at === ev)?.[1];
    if (done === undefined) continue;
    const stage = (name) => rec.stages.find(([t, s]) => s === name && t >= ev)?.[0];
    const mergeEnd = stage('merge-end');
    const patchStart = stage('patch-start');
    const patchEnd = stage('patch-end');
    out.push({
      total: done - t0,
      editor: send - t0,
      transport: ev - send,
      merge: mergeEnd !== undefined && mergeEnd <= done ? mergeEnd - ev : 0,
      wait: patchStart !== undefined && patchStart <= done ? patchStart - (mergeEnd ?? ev) : 0,
      patch: patchStart !== undefined && patchEnd <= done ? patchEnd - patchStart : 0,
      layout: patchEnd !== undefined && patchEnd <= done ? done - patchEnd : 0,
    });
  }
  return out;
}

// Puts the editor's cursor at the end of a paragraph in the middle of the
// note: the preview block is clicked, the editor jumps to its line.
async function cursorToMiddle(b) {
  const line = await b.execute(() => {
    const pane = document.querySelector('.preview');
    const blocks = [...pane.querySelectorAll('article > .md-block')];
    const mid = blocks.slice(Math.floor(blocks.length / 2)).find((el) => el.firstElementChild?.localName === 'p');
    mid.scrollIntoView({ block: 'center' });
    return Number(mid.dataset.line);
  });
  await sleep(400);
  await b.$(`.preview .md-block[data-line="${line}"] p`).click();
  await sleep(300);
  await pressKeys(b.__display, 'End');
  await sleep(300);
  return line;
}

async function run(app, keysText, visible) {
  const b = app.browser;
  await typeText(app.display, keysText.slice(0, WARMUP), KEY_DELAY_MS);
  await sleep(500);
  await resetProbes(b, visible);
  await typeText(app.display, keysText.slice(WARMUP), KEY_DELAY_MS);
  await sleep(1500);
  return b.execute(() => window.__latency);
}

function typedText(n) {
  const words = 'the quick notes keep every line of text in order while the preview follows along'.split(' ');
  let s = '';
  for (let i = 0; s.length < n; i++) s += words[(i * 7) % words.length] + ' ';
  return s.slice(0, n);
}

const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
const ms = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-').padStart(8);

async function main() {
  const app = await launch();
  app.browser.__display = app.display;
  const results = [];
  try {
    const b = app.browser;
    await b.$('.statusbar').waitForExist({ timeout: 10000 });
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    for (const size of SIZES) {
      const text = realNote(size, [path.resolve(here, '../../frontend/node_modules'), path.resolve(here, '../../tests/e2e/node_modules')]);
      const notePath = path.join(dir, `bench-${size}.md`);
      writeFileSync(notePath, text);
      const opened = await invoke(b, 'doc_open', { path: notePath });
      if (!opened.ok) throw new Error(opened.text);
      const blocks = opened.value.blocks.length;
      await emit(b, 'quillnest://drop-open', [notePath]);
      await b.waitUntil(() => b.execute((n) => document.querySelectorAll('.preview article > .md-block').length === n, blocks), {
        timeout: 30000,
        timeoutMsg: 'the preview did not draw the note',
      });
      await installProbes(b);
      for (const visible of [true, false]) {
        const mode = await b.execute(() => document.querySelector('main.main')?.classList.contains('mode-editor'));
        if (mode === visible) await emit(b, 'quillnest://menu-action', 'cycle-view');
        if (visible && mode) await sleep(600);
        await cursorToMiddle(b);
        if (!visible) {
          // Editor mode: split → editor.
          await emit(b, 'quillnest://menu-action', 'cycle-view');
          await sleep(700);
        }
        const typing = samples(await run(app, typedText(WARMUP + TYPED), visible), (k) => k.length === 1);
        const enters = samples(await run(app, 'w\n'.repeat(ENTERS + WARMUP / 2), visible), (k) => k === 'Enter');
        results.push({ size, blocks, bytes: Buffer.byteLength(text), visible, typing, enters });
        if (!visible) {
          // Back to split for the next note: editor → preview → split.
          await emit(b, 'quillnest://menu-action', 'cycle-view');
          await emit(b, 'quillnest://menu-action', 'cycle-view');
          await sleep(700);
        }
      }
    }
  } finally {
    await app.stop();
  }

  console.log('bench_preview_latency: key press in the editor to the frame that shows the change in the preview');
  console.log(`load ${loadAverage()}; ${TYPED} characters and ${ENTERS} Enter presses typed mid-note, ${KEY_DELAY_MS} ms apart`);
  console.log(
    `${'note'.padEnd(26)} ${'keys'.padEnd(6)} ${'preview'.padEnd(8)} ${'n'.padStart(4)} ${'median'.padStart(8)} ${'p95'.padStart(8)}` +
      ` | medians: ${['editor', 'ipc+eng', 'merge', 'wait', 'patch', 'layout'].map((s) => s.padStart(8)).join('')}`,
  );
  const goals = { 1000: 16, 13000: 33 };
  let met = true;
  for (const r of results) {
    for (const [kind, list] of [
      ['chars', r.typing],
      ['Enter', r.enters],
    ]) {
      const t = stats(list.map((s) => s.total));
      const part = (k) => stats(list.map((s) => s[k])).median;
      console.log(
        `${`${r.blocks} blocks, ${(r.bytes / 1e6).toFixed(2)} MB`.padEnd(26)} ${kind.padEnd(6)} ${(r.visible ? 'shown' : 'hidden').padEnd(8)} ${String(t.n).padStart(4)} ${ms(t.median)} ${ms(t.p95)} | ${' '.repeat(9)}` +
          ['editor', 'transport', 'merge', 'wait', 'patch', 'layout'].map((k) => ms(part(k))).join(''),
      );
      if (r.visible) {
        const base = results.find((x) => x.size === r.size && !x.visible);
        const b = base && stats((kind === 'chars' ? base.typing : base.enters).map((s) => s.total));
        if (b) console.log(`${''.padEnd(26)} ${kind.padEnd(6)} ratio shown/hidden: median ${(t.median / b.median).toFixed(2)}x, p95 ${(t.p95 / b.p95).toFixed(2)}x; goal p95 < ${goals[r.size] ?? '-'} ms`);
        if (t.n < 5) met = false;
      }
    }
  }
  if (!met) process.exitCode = 1;
}

await main();

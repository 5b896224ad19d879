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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// What each typing run saw, printed with the figures.
const counts = [];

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
    w.__quillnestPreviewProbe = (stage) => {
      const t = performance.now();
      if (stage === 'edits-sent') rec.sends.push(t);
      else rec.stages.push([t, stage]);
    };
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

// One sample per key press: the edit batch that carried it (the first sent
// after it; a busy page folds several keys into one batch), that batch's
// update (the engine answers in the order batches were sent), the frame after
// the update, and the preview's stages in between.
function samples(rec, wanted) {
  const out = [];
  let k = 0;
  let e = 0;
  for (const send of rec.sends) {
    while (e < rec.events.length && rec.events[e] < send) e++;
    const ev = rec.events[e];
    const done = rec.done.find(([at]) => at === ev)?.[1];
    e++;
    const stage = (name, from) => rec.stages.find(([t, s]) => s === name && t >= from && t <= done)?.[0];
    const mergeEnd = ev === undefined ? undefined : (stage('merge-end', ev) ?? ev);
    const patchStart = mergeEnd === undefined ? undefined : stage('patch-start', mergeEnd);
    const patchEnd = patchStart === undefined ? undefined : stage('patch-end', patchStart);
    for (; k < rec.keys.length && rec.keys[k][0] <= send; k++) {
      const [t0, key] = rec.keys[k];
      if (!wanted(key) || ev === undefined || done === undefined) continue;
      out.push({
        total: done - t0,
        editor: send - t0,
        transport: ev - send,
        merge: mergeEnd - ev,
        wait: patchStart === undefined ? 0 : patchStart - mergeEnd,
        patch: patchEnd === undefined ? 0 : patchEnd - patchStart,
        layout: done - (patchEnd ?? mergeEnd),
      });
    }
  }
  return out;
}

// Puts the editor's cursor at the end of a paragraph in the middle of the
// note: a click on that preview block makes the editor jump to its line.
async function cursorToMiddle(b, display) {
  await b.execute(() => {
    const blocks = [...document.querySelectorAll('.preview article > .md-block')];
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

// Keys one at a time, each after the frame of the last one's update, so that
// a figure is one key's latency and no queue of keys waiting behind it.
async function typeEach(app, text) {
  const b = app.browser;
  for (const ch of text) {
    const before = await b.execute(() => window.__latency.done.length);
    await typeText(app.display, ch, 0);
    // Waited for in the page: one round trip, not a poll over WebDriver.
    await b.executeAsync((n, done) => {
      const until = performance.now() + 10000;
      const check = () => (window.__latency.done.length > n || performance.now() > until ? done() : setTimeout(check, 4));
      check();
    }, before);
  }
}

async function run(app, keysText, visible) {
  const b = app.browser;
  await resetProbes(b, visible);
  await typeEach(app, keysText.slice(0, WARMUP));
  await resetProbes(b, visible);
  await typeEach(app, keysText.slice(WARMUP));
  await sleep(300);
  const rec = await b.execute(() => window.__latency);
  counts.push(`${rec.keys.length} keys, ${rec.sends.length} batches, ${rec.events.length} updates, ${rec.done.length} frames`);
  console.error(`run ${counts.length} done (${visible ? 'preview shown' : 'preview hidden'}), load ${loadAverage()}`);
  return rec;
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
  const results = [];
  let failure = null;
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
        timeout: 120000,
        timeoutMsg: 'the preview did not draw the note',
      });
      await installProbes(b);
      for (const visible of [true, false]) {
        const mode = await b.execute(() => document.querySelector('main.main')?.classList.contains('mode-editor'));
        if (mode === visible) await emit(b, 'quillnest://menu-action', 'cycle-view');
        if (visible && mode) await sleep(600);
        await cursorToMiddle(b, app.display);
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
  } catch (e) {
    // What was measured before the failure is still printed.
    failure = e;
  } finally {
    await app.stop();
  }

  console.log('bench_preview_latency: key press in the editor to the frame that shows the change in the preview');
  console.log(`load ${loadAverage()}; ${TYPED} characters and ${ENTERS} Enter presses typed mid-note, each key after the last one's frame`);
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
  console.log(`runs: ${counts.join('; ')}`);
  if (failure) console.error(failure);
  if (!met || failure) process.exitCode = 1;
}

await main();

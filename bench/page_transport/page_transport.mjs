// What the page receives, in the real window through WebDriver: for notes of
// real Markdown, the time from a doc_edit call in the page to its
// blocks-updated listener running with the parsed payload, and from a
// doc_open call to its parsed answer. Baselines of the same run: the same
// payload posted again from the native side with nothing else on the road
// ("replay"), and JSON.parse of it alone in the page. An open is also timed
// again for the note already open ("reopen"), which answers from the store,
// so that the difference is the native work of reading, rendering and
// highlighting. For the 1 MB note, doc_open alone is then measured natively
// too, by the document commands' benchmark on the same file
// (QUILLNEST_DOC_BENCH), with the same open on one thread as its baseline.
//
//
// The other way, page to native: calls of 1 MB and 10 MiB of the same
// Markdown, from the call in the page to the event the native side emits
// once it has parsed and handled the call. The bridge sends a call that long
// through the memory shared with the native side; the baseline of the same
// run is the same call as a script message alone, the road every call took
// before. JSON.stringify of the call alone is the page's own share of both.
//
// The 1 MB open is then measured again with the machine made busy on
// purpose: 0, 4 and 8 busy loops on the program's cores, taking turns a few
// opens at a time, so that each load's figure is set beside the unloaded one
// of the same run.
//
// Usage: node page_transport.mjs [repetitions scale, default 1]
// QUILLNEST_BINARY: the program to drive.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

import { launch } from '../../tests/e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const scale = Number(process.argv[2] ?? 1);

// Every Markdown file of the project's npm packages and of the system's
// documentation, in path order: notes, read-me files, change logs and manuals
// as people wrote them.
function markdownCorpus() {
  const roots = [
    ...readdirSync(repo, { withFileTypes: true })
      .filter((d) => d.isDirectory() && !d.name.startsWith('.') && !d.name.startsWith('build'))
      .map((d) => path.join(repo, d.name)),
    '/usr/share/doc',
  ];
  const files = [];
  const walk = (dir) => {
    let entries;
    try {
      entries = readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile() && /\.(md|markdown)(\.gz)?$/i.test(e.name)) files.push(p);
    }
  };
  roots.forEach(walk);
  const texts = [];
  for (const f of files) {
    const bytes = readFileSync(f);
    const text = (f.endsWith('.gz') ? gunzipSync(bytes) : bytes).toString('utf8');
    if (!text.includes('\uFFFD')) texts.push(text.replaceAll('\r\n', '\n').replaceAll('\r', '\n'));
  }
  return { files: texts.length, text: texts.join('\n\n') };
}

// The first `bytes` of the corpus, cut at a line end.
function note(corpus, bytes) {
  const buf = Buffer.from(corpus, 'utf8');
  if (buf.length < bytes) throw new Error(`only ${buf.length} bytes of Markdown on this machine`);
  const cut = buf.lastIndexOf(10, bytes);
  return buf.subarray(0, cut + 1).toString('utf8');
}

// A place to type: after the first word of a paragraph line past the middle,
// outside fenced code. An offset in UTF-16 units, as the editor counts.
function typingOffset(text) {
  let fence = null;
  let at = 0;
  let previousBlank = true;
  for (const line of text.split('\n')) {
    const marker = line.match(/^\s{0,3}(`{3,}|~{3,})/);
    if (marker) fence = fence ? (marker[1][0] === fence ? null : fence) : marker[1][0];
    else if (!fence && previousBlank && at > text.length / 2 && /^[A-Za-z]\w*\s/.test(line)) {
      return at + line.indexOf(' ');
    }
    previousBlank = line.trim() === '';
    at += line.length + 1;
  }
  throw new Error('no paragraph to type into');
}

// Runs in the page: one measured call after another, each followed by its
// replay and a parse of the same text, so that load on the machine falls on
// all three alike.
async function measureInPage(kind, file, offset, reps, done) {
  const bridge = window.__QUILLNEST__;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  let arrived = null;
  const listening = (event) =>
    bridge.listen(event, (e) => {
      const t = performance.now();
      arrived?.(t, e.payload);
    });
  const next = () => new Promise((resolve) => (arrived = (t, payload) => resolve({ t, payload })));
  const out = { measured: [], reopen: [], replay: [], parse: [], bytes: 0, blocks: 0 };
  const unlisten = [await listening('quillnest://blocks-updated'), await listening('automation://replay')];
  try {
    for (let i = 0; i < reps; i++) {
      let payload;
      if (kind === 'open') {
        await bridge.invoke('doc_close', { path: file });
        await frame();
        const t0 = performance.now();
        payload = await bridge.invoke('doc_open', { path: file });
        out.measured.push(performance.now() - t0);
        // The same answer from the store: no reading, rendering or highlighting.
        await frame();
        const t1 = performance.now();
        await bridge.invoke('doc_open', { path: file });
        out.reopen.push(performance.now() - t1);
      } else {
        const event = next();
        const t0 = performance.now();
        const answer = bridge.invoke('doc_edit', { path: file, edits: [{ start: offset + i, end: offset + i, insert: 'x' }] });
        const got = await event;
        out.measured.push(got.t - t0);
        payload = got.payload;
        await answer;
      }
      await frame();
      const replayed = next();
      const t0 = performance.now();
      const replay = bridge.invoke('automation:replay', { answer: kind === 'open' });
      out.replay.push((await replayed).t - t0);
      await replay;
      const text = JSON.stringify(payload);
      out.bytes = new TextEncoder().encode(text).length;
      out.blocks = payload.blocks.length;
      await frame();
      const t1 = performance.now();
      JSON.parse(text);
      out.parse.push(performance.now() - t1);
      await frame();
    }
    done(out);
  } catch (e) {
    done({ error: String(e) });
  } finally {
    unlisten.forEach((u) => u());
  }
}

// Runs in the page: each call through the bridge is followed by the same
// call as a bare script message (its answer, for a call number the bridge
// never gave out, is dropped) and by the stringify alone.
async function measureCalls(text, reps, done) {
  const bridge = window.__QUILLNEST__;
  const handler = window.webkit.messageHandlers.quillnest;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  let arrived = null;
  const unlisten = await bridge.listen('bench://call', () => arrived?.(performance.now()));
  const next = () => new Promise((resolve) => (arrived = resolve));
  const call = { cmd: 'plugin:event|emit', args: { event: 'bench://call', payload: null, text } };
  const out = { bridge: [], message: [], stringify: [], bytes: new TextEncoder().encode(JSON.stringify(call)).length };
  try {
    for (let i = 0; i < reps; i++) {
      let handled = next();
      let t0 = performance.now();
      const answer = bridge.invoke(call.cmd, call.args);
      out.bridge.push((await handled) - t0);
      await answer;
      await frame();
      handled = next();
      t0 = performance.now();
      handler.postMessage('0 ' + JSON.stringify(call));
      out.message.push((await handled) - t0);
      await frame();
      t0 = performance.now();
      JSON.stringify(call);
      out.stringify.push(performance.now() - t0);
      await frame();
    }
    done(out);
  } catch (e) {
    done({ error: String(e) });
  } finally {
    unlisten();
  }
}

const stats = (times) => {
  const t = [...times].sort((a, b) => a - b);
  const at = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))];
  return { median: at(0.5), p95: at(0.95), max: t[t.length - 1] };
};
// The page's clock counts whole milliseconds: a ratio to a figure under one
// says nothing.
const ratio = (a, b) => (b >= 1 ? `${(a / b).toFixed(2)}x` : 'n/a (under the clock\'s 1 ms)');
const fmt = (s) => `median ${s.median.toFixed(1).padStart(6)} ms, p95 ${s.p95.toFixed(1).padStart(6)} ms, max ${s.max.toFixed(1).padStart(6)} ms`;

const loadNow = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

// Busy loops on every core, as another program keeping the machine busy.
function busyLoops(n) {
  const loops = Array.from({ length: n }, () =>
    spawn('taskset', ['-c', `0-${os.cpus().length - 1}`, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }),
  );
  return () => loops.forEach((l) => l.kill('SIGKILL'));
}

async function openUnderLoad(b, file, offset) {
  const loads = [0, 4, 8];
  const rounds = Math.max(2, Math.round(4 * scale));
  const times = new Map(loads.map((n) => [n, []]));
  const replays = new Map(loads.map((n) => [n, []]));
  const seen = new Map(loads.map((n) => [n, []]));
  for (let round = 0; round < rounds; round++) {
    for (const n of loads) {
      const stop = busyLoops(n);
      try {
        await new Promise((r) => setTimeout(r, 1000));
        seen.get(n).push(os.loadavg()[0]);
        const r = await b.executeAsync(measureInPage, 'open', file, offset, 5);
        if (r.error) throw new Error(`1MB open with ${n} busy loops: ${r.error}`);
        times.get(n).push(...r.measured);
        replays.get(n).push(...r.replay);
      } finally {
        stop();
      }
    }
  }
  const quiet = stats(times.get(0));
  console.log(`1MB   open with busy loops on all cores, ${rounds} turns of 5 opens each (load: the 1-minute average seen)`);
  for (const n of loads) {
    const m = stats(times.get(n));
    const rp = stats(replays.get(n));
    const load = Math.max(...seen.get(n)).toFixed(1);
    console.log(
      `      ${String(n).padStart(2)} loops ${fmt(m)}   /no loops: median ${ratio(m.median, quiet.median)}, p95 ${ratio(m.p95, quiet.p95)}; ` +
        `replay median ${rp.median.toFixed(1)} ms; load up to ${load}`,
    );
  }
}
const corpus = markdownCorpus();
const sizes = [
  { label: '100KB', bytes: 100_000, opens: 15, keys: 60 },
  { label: '1MB', bytes: 1_000_000, opens: 40, keys: 60 },
  { label: '5MB', bytes: 5_000_000, opens: 5, keys: 30 },
];
const app = await launch();
let failed = false;
try {
  const b = app.browser;
  await b.setTimeout({ script: 30 * 60 * 1000 });
  const dir = path.join(app.home.root, 'Documents', 'quillnest');
  mkdirSync(dir, { recursive: true });
  console.log(
    `page transport: ${corpus.files} Markdown files, ${Buffer.byteLength(corpus.text)} bytes; ` +
      `load ${loadNow()} on ${os.cpus().length} cores`,
  );
  console.log('measured: from the call in the page to the parsed payload in the listener (keystroke) or answer (open);');
  console.log('reopen: doc_open of the note already open, answered from the store;');
  console.log('replay: the same text posted again by the native side with nothing else; parse: JSON.parse alone');
  for (const size of sizes) {
    const text = note(corpus.text, size.bytes);
    const file = path.join(dir, `${size.label}.md`);
    writeFileSync(file, text);
    const offset = typingOffset(text);
    for (const [kind, reps] of [
      ['open', Math.max(3, Math.round(size.opens * scale))],
      ['keystroke', Math.max(5, Math.round(size.keys * scale))],
    ]) {
      const r = await b.executeAsync(measureInPage, kind, file, offset, reps);
      if (r.error) throw new Error(`${size.label} ${kind}: ${r.error}`);
      const [m, rp, p] = [stats(r.measured), stats(r.replay), stats(r.parse)];
      console.log(
        `${size.label.padEnd(5)} ${kind.padEnd(9)} ${r.blocks} blocks, ${(r.bytes / 1e6).toFixed(2)} MB payload, ${reps} runs`,
      );
      console.log(`      measured ${fmt(m)}`);
      if (r.reopen.length) {
        const ro = stats(r.reopen);
        console.log(`      reopen   ${fmt(ro)}   measured-reopen (read, render, highlight): median ${(m.median - ro.median).toFixed(1)} ms`);
      }
      console.log(`      replay   ${fmt(rp)}   measured/replay: median ${ratio(m.median, rp.median)}, p95 ${ratio(m.p95, rp.p95)}`);
      console.log(`      parse    ${fmt(p)}   measured/parse:  median ${ratio(m.median, p.median)}`);
      if (kind === 'open' && size.label === '1MB') {
        console.log(
          `doc_open 1 MB into the page: median ${m.median.toFixed(1)} ms / p95 ${m.p95.toFixed(1)} ms over ${reps} runs ` +
            `(the store's answer alone: ${stats(r.reopen).median.toFixed(1)} / ${stats(r.reopen).p95.toFixed(1)} ms; ` +
            `load ${loadNow()})`,
        );
        if (process.env.QUILLNEST_DOC_BENCH) {
          process.stdout.write(execFileSync(process.env.QUILLNEST_DOC_BENCH, ['--open', file, String(reps)]));
        }
        await openUnderLoad(b, file, offset);
      }
    }
  }
  console.log('page to native: from the call in the page to the event of the native side having handled it;');
  console.log('bridge: through the shared memory; message: the same call as a bare script message; stringify: alone');
  for (const size of [
    { label: '1MB', bytes: 1_000_000, reps: 9 },
    { label: '10MiB', bytes: 10 << 20, reps: 5 },
  ]) {
    const reps = Math.max(3, Math.round(size.reps * scale));
    const r = await b.executeAsync(measureCalls, note(corpus.text, size.bytes), reps);
    if (r.error) throw new Error(`${size.label} call: ${r.error}`);
    const [br, m, st] = [stats(r.bridge), stats(r.message), stats(r.stringify)];
    console.log(`${size.label.padEnd(5)} call      ${(r.bytes / 1e6).toFixed(2)} MB of JSON, ${reps} runs`);
    console.log(`      bridge   ${fmt(br)}   bridge/message: median ${ratio(br.median, m.median)}, p95 ${ratio(br.p95, m.p95)}`);
    console.log(`      message  ${fmt(m)}`);
    console.log(`      stringify ${fmt(st)}  bridge/stringify: median ${ratio(br.median, st.median)}`);
  }
  console.log(`load after: ${loadNow()}`);
} catch (e) {
  console.error(e);
  failed = true;
} finally {
  await app.stop();
}
process.exit(failed ? 1 : 0);

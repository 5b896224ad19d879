// bench_memory: what the program's processes hold after tabs close. In the
// real window under Xvfb, three rounds of opening 21 notes of real Markdown
// (20 of about 500 blocks and one of 5 MB) as tabs and closing them again
// with their tabs' close marks; the proportional resident memory (PSS), and
// beside it the private memory, of the main process, the web process and
// the others, at idle and after each round's opening and closing. The baselines are in the same run: each
// round's close against the first round's, the main process against idle.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest taskset -c 4-7 node bench/memory/run.mjs
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from '../../tests/e2e/harness.mjs';
import { realNote } from '../preview_latency/notes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const ROUNDS = 3;
const SMALL_NOTES = 20;
const SMALL_BLOCKS = 500;
const LARGE_BYTES = 5_000_000;
// After a round, the time given to the processes to let go of what they
// freed (the page's collector runs on its own timers).
const SETTLE_MS = Number(process.env.QUILLNEST_BENCH_SETTLE_MS ?? 15000);
const GOAL_ROUND = 1.15;
const GOAL_MAIN_IDLE = 1.2;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
const MiB = (kib) => kib / 1024;

/** The parent of every process, from /proc. */
function parents() {
  const out = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The name in parentheses may hold spaces: the fields follow its last ")".
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.set(Number(name), Number(fields[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

/** The process and all its descendants. */
function tree(root) {
  const all = parents();
  const found = [root];
  for (let i = 0; i < found.length; i++) for (const [pid, ppid] of all) if (ppid === found[i]) found.push(pid);
  return found;
}

// PSS splits shared pages among every process that maps them, so it moves
// with whatever else runs on the machine; private memory does not.
function rollupKiB(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pss: field('Pss'), private: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, private: 0 };
  }
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** PSS and private memory in KiB of the main process, the web processes and all others of its tree; the page's element count. */
async function sample(root, b) {
  const s = { pss: { main: 0, web: 0, others: 0 }, private: { main: 0, web: 0, others: 0 } };
  s.elements = await b.execute(() => document.getElementsByTagName('*').length);
  for (const pid of tree(root)) {
    const kib = rollupKiB(pid);
    const kind = pid === root ? 'main' : comm(pid).startsWith('WebKitWebProces') ? 'web' : 'others';
    for (const measure of ['pss', 'private']) s[measure][kind] += kib[measure];
  }
  for (const measure of ['pss', 'private']) s[measure].all = s[measure].main + s[measure].web + s[measure].others;
  s.load = os.loadavg()[0];
  return s;
}

// The note's tab is current and its preview has drawn all its blocks: their
// count holds still over a few polls (the preview draws a slice a frame).
async function openNote(b, file) {
  await b.execute((file) => window.__QUILLNEST__.invoke('plugin:event|emit', { event: 'quillnest://drop-open', payload: [file] }), file);
  const name = path.basename(file);
  let last = -1;
  let still = 0;
  await b.waitUntil(
    async () => {
      const n = await b.execute(
        (name) =>
          document.querySelector('.tab.current')?.getAttribute('title') === name ? document.querySelectorAll('.preview article .md-block').length : -1,
        name,
      );
      still = n > 0 && n === last ? still + 1 : 0;
      last = n;
      return still >= 3;
    },
    { timeout: 240000, interval: 300, timeoutMsg: `the preview did not draw ${name}` },
  );
}

// With the tab's own close mark; done once the tab is gone.
async function closeNote(b, file) {
  const name = path.basename(file);
  const clicked = await b.execute((name) => {
    const tab = [...document.querySelectorAll('.tab')].find((t) => t.getAttribute('title') === name);
    const close = tab?.querySelector('button.close');
    close?.click();
    return Boolean(close);
  }, name);
  if (!clicked) throw new Error(`no close mark on the tab of ${name}`);
  await b.waitUntil(() => b.execute((name) => ![...document.querySelectorAll('.tab')].some((t) => t.getAttribute('title') === name), name), {
    timeout: 30000,
    interval: 100,
    timeoutMsg: `the tab of ${name} did not close`,
  });
}

// One measure's table and ratios; only PSS is held to the goals.
function reportMeasure(rows, measure, title, goals) {
  const fmt = (kib) => MiB(kib).toFixed(1).padStart(9);
  console.log(`${title} per process (MiB)`);
  console.log(`${'step'.padEnd(16)}${'main'.padStart(9)}${'web'.padStart(9)}${'others'.padStart(9)}${'all'.padStart(9)}${'elements'.padStart(10)}   load`);
  for (const [step, s] of rows) {
    const m = s[measure];
    console.log(`${step.padEnd(16)}${fmt(m.main)}${fmt(m.web)}${fmt(m.others)}${fmt(m.all)}${String(s.elements).padStart(10)}   ${s.load.toFixed(2)}`);
  }
  const idle = rows.find(([step]) => step === 'idle')[1][measure];
  const closes = rows.filter(([step]) => step.endsWith('closed')).map(([, s]) => [s[measure], s.load]);
  const ratio = (a, b) => (b > 0 ? a / b : NaN);
  let met = true;
  for (const [i, [m, load]] of closes.entries()) {
    const parts = ['main', 'web', 'others', 'all'].map((k) => {
      const r = ratio(m[k], closes[0][0][k]);
      if (k !== 'all' && !(r <= GOAL_ROUND)) met = false;
      return `${k} ${r.toFixed(2)}x`;
    });
    const main = ratio(m.main, idle.main);
    if (!(main <= GOAL_MAIN_IDLE)) met = false;
    const goal = (text) => (goals ? ` (goal <= ${text}x)` : '');
    console.log(
      `round ${i + 1} closed vs round 1 closed: ${parts.join(', ')}${goal(GOAL_ROUND)}; main vs idle ${main.toFixed(2)}x${goal(GOAL_MAIN_IDLE)}; all vs idle ${ratio(m.all, idle.all).toFixed(2)}x; load ${load.toFixed(2)}`,
    );
  }
  return met;
}

function report(rows) {
  console.log('bench_memory: the real window, 21 notes (one of 5 MB) opened and closed, three rounds');
  console.log(`settle ${SETTLE_MS} ms after each step; load ${loadAverage()}`);
  const met = reportMeasure(rows, 'pss', 'PSS', true);
  reportMeasure(rows, 'private', 'private memory (steadier on a shared machine)', false);
  console.log(`goals ${met ? 'met' : 'not met'}`);
}

async function main() {
  const app = await launch();
  const rows = [];
  let failure = null;
  try {
    const b = app.browser;
    await b.$('.statusbar').waitForExist({ timeout: 10000 });
    const dir = path.join(app.home.root, 'Documents', 'quillnest', 'memory-bench');
    mkdirSync(dir, { recursive: true });
    const sources = [path.resolve(here, '../../frontend/node_modules'), path.resolve(here, '../../tests/e2e/node_modules')];
    // The tab that stays open while the others close.
    const base = path.join(dir, 'base.md');
    writeFileSync(base, '# Base\n\nThe tab that stays.\n');
    const notes = [];
    const small = realNote({ blocks: SMALL_BLOCKS }, sources);
    for (let i = 0; i < SMALL_NOTES; i++) {
      notes.push(path.join(dir, `note-${String(i + 1).padStart(2, '0')}.md`));
      writeFileSync(notes[i], `# Note ${i + 1}\n\n${small}`);
    }
    const large = path.join(dir, 'large-5MB.md');
    writeFileSync(large, realNote({ bytes: LARGE_BYTES }, sources));
    notes.splice(SMALL_NOTES / 2, 0, large);
    await openNote(b, base);
    await sleep(SETTLE_MS);
    rows.push(['idle', await sample(app.program.pid, b)]);
    for (let round = 1; round <= ROUNDS; round++) {
      for (const file of notes) await openNote(b, file);
      await sleep(SETTLE_MS);
      rows.push([`round ${round} open`, await sample(app.program.pid, b)]);
      for (const file of [...notes].reverse()) await closeNote(b, file);
      await sleep(SETTLE_MS);
      rows.push([`round ${round} closed`, await sample(app.program.pid, b)]);
      console.error(`round ${round} done, load ${loadAverage()}`);
    }
  } catch (e) {
    failure = e;
  } finally {
    await app.stop();
  }
  if (rows.length) report(rows);
  if (failure) console.error(failure);
  if (failure || rows.length < 1 + 2 * ROUNDS) process.exitCode = 1;
}

await main();

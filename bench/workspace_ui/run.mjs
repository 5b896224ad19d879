// bench_workspace_ui: workspaces of 50,000 notes in 500 folders and 200,000
// notes in 2,000 folders in the real window. The app's refresh (vault_list,
// the tree built and drawn) against vault_list alone, and one key in the note
// search (a real key press, to the results drawn) against the search's own
// filter over the same listing, all on the page's clock and interleaved
// round by round; from the page's start to the tree drawn; the tree's rows in
// the DOM.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest node bench/workspace_ui/run.mjs
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, pressKeys, sandboxHome } from '../../tests/e2e/harness.mjs';
import { buildPages } from './bundle.mjs';

const WORKSPACES = [
  { folders: 500, perFolder: 100 },
  { folders: 2000, perFolder: 100 },
];
const ROUNDS = 7;
const KEYS = ['m', 'd', '9', '1', '5'];
const FRAME_MS = 1000 / 60;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

function seedWorkspace(root, { folders, perFolder }) {
  for (let f = 0; f < folders; f++) {
    const dir = path.join(root, `文件夹 ${String(f).padStart(4, '0')}`);
    mkdirSync(dir, { recursive: true });
    for (let n = 0; n < perFolder; n++) writeFileSync(path.join(dir, `笔记 ${n}.md`), `# 笔记 ${n}\n`);
  }
}

// From the page's navigation start to the tree's first drawing.
async function reloadToTree(b) {
  await b.execute(() => location.reload());
  for (const until = Date.now() + 60000; Date.now() < until; await sleep(50)) {
    const mark = await b
      .execute(() => {
        const tree = performance.getEntriesByName('quillnest:tree-drawn')[0]?.startTime;
        const nav = performance.getEntriesByType('navigation')[0];
        return tree === undefined ? null : { tree, scripts: nav.domContentLoadedEventEnd };
      })
      .catch(() => null);
    if (mark !== null) return mark;
  }
  throw new Error('the tree was not drawn');
}

// One key typed into the note search with a real key press: from its keydown
// to the frame after the results appeared.
async function searchOneKey(app, key) {
  const b = app.browser;
  await b.execute(() => {
    const input = document.querySelector('.search input');
    input.value = '';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    window.__searchTiming = null;
    input.addEventListener(
      'keydown',
      () => {
        const t = performance.now();
        const wait = () =>
          document.querySelector('.search .result, .search .empty')
            ? requestAnimationFrame(() => (window.__searchTiming = { ms: performance.now() - t, shown: document.querySelectorAll('.search .result').length }))
            : requestAnimationFrame(wait);
        wait();
      },
      { once: true },
    );
    input.focus();
  });
  // One frame of this page as it is now, with nothing to draw: the goal's frame.
  const frame = await b.executeAsync((done) => {
    requestAnimationFrame(() => {
      const t = performance.now();
      requestAnimationFrame(() => requestAnimationFrame(() => done((performance.now() - t) / 2)));
    });
  });
  await pressKeys(app.display, key);
  for (const until = Date.now() + 20000; Date.now() < until; await sleep(30)) {
    const timing = await b.execute(() => window.__searchTiming);
    if (timing) return { ...timing, frame };
  }
  throw new Error('no search results');
}

// The app as it starts, with its own tree and search.
async function realWindow(app) {
  const b = app.browser;
  await b.$('.tree-body .row').waitForExist({ timeout: 120000 });
  const starts = [];
  for (let i = 0; i < 3; i++) starts.push(await reloadToTree(b));
  await b.$('.tree-body .row').waitForExist({ timeout: 120000 });
  const rows = await b.execute(() => document.querySelectorAll('.tree-body .row').length);
  await b.$('button[title="搜索笔记（⌘K）"]').click();
  await b.$('.search input').waitForExist({ timeout: 5000 });
  // The popup's own listing has arrived once a query finds something.
  await pressKeys(app.display, 'm');
  await b.$('.search .result').waitForExist({ timeout: 120000 });
  const searches = [];
  for (let round = 0; round < 2; round++) for (const key of KEYS) searches.push({ key, ...(await searchOneKey(app, key)) });
  return { starts, rows, searches };
}

// The app's side bar mounted alone over the same native side: refreshes and
// the filter, interleaved with vault_list alone.
async function sameBridge(app, pages) {
  const b = app.browser;
  await b.execute(`${pages}; window.workspaceBench = workspaceBench;`);
  const failure = await b.executeAsync((done) => {
    document.body.replaceChildren();
    const host = document.createElement('div');
    host.style.cssText = 'position:fixed;inset:0;display:flex';
    document.body.append(host);
    window.workspaceBench.mountSidebar(host).then(
      (bench) => ((window.__bench = bench), done(null)),
      (e) => done(String(e)),
    );
  });
  if (failure) throw new Error(failure);
  const lists = [];
  const refreshes = [];
  const filters = Object.fromEntries(KEYS.map((k) => [k, []]));
  for (let i = 0; i < ROUNDS; i++) {
    lists.push(await b.executeAsync((done) => window.__bench.list().then(done)));
    refreshes.push(await b.executeAsync((done) => window.__bench.refresh().then(done)));
    for (const key of KEYS) filters[key].push(await b.execute((k) => window.__bench.filter(k), key));
  }
  return { lists, refreshes, filters };
}

async function measure(workspace) {
  const home = sandboxHome();
  const notes = workspace.folders * workspace.perFolder;
  seedWorkspace(path.join(home.root, 'Documents', 'quillnest'), workspace);
  const app = await launch({ home });
  try {
    const real = await realWindow(app);
    const same = await sameBridge(app, await buildPages());
    const list = median(same.lists.map((l) => l.ms));
    const refresh = median(same.refreshes.map((r) => r.ms));
    const start = median(real.starts.map((s) => s.tree));
    const scripts = median(real.starts.map((s) => s.scripts));
    console.log(`\n${notes} notes in ${workspace.folders} folders (${same.lists[0].entries} entries); load ${loadAverage()}`);
    console.log(`  vault_list alone (page clock)        median ${list.toFixed(1)} ms`);
    const treeGoal = 2 * list + FRAME_MS;
    console.log(
      `  listing → tree drawn                 median ${refresh.toFixed(1)} ms   ratio to vault_list ${(refresh / list).toFixed(2)}x` +
        `   goal ≤ 2× + a frame = ${treeGoal.toFixed(1)} ms: ${refresh <= treeGoal ? 'met' : 'NOT met'}`,
    );
    console.log(`  page start → tree drawn              median ${start.toFixed(1)} ms (the page's scripts loaded at ${scripts.toFixed(1)} ms)`);
    for (const key of KEYS) {
      const own = median(same.filters[key].map((f) => f.ms));
      const keyed = real.searches.filter((s) => s.key === key);
      const drawnMs = median(keyed.map((s) => s.ms));
      const frame = median(keyed.map((s) => s.frame));
      const goal = Math.max(FRAME_MS, frame) + 2 * own;
      console.log(
        `  key "${key}" → results drawn            median ${drawnMs.toFixed(1)} ms, the filter alone ${own.toFixed(1)} ms ` +
          `(${same.filters[key][0].results} results), a frame of the page ${frame.toFixed(1)} ms` +
          `   goal ≤ a frame + 2× = ${goal.toFixed(1)} ms: ${drawnMs <= goal ? 'met' : 'NOT met'}`,
      );
    }
    console.log(`  tree rows in the DOM                 ${real.rows}`);
    if (real.rows > 200) {
      console.log('FAIL: the tree draws more rows than are visible');
      process.exitCode = 1;
    }
  } finally {
    await app.stop();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

console.log(`bench_workspace_ui; load ${loadAverage()}`);
for (const workspace of WORKSPACES) await measure(workspace);

// bench_workspace_ui: workspaces of 1,000 notes in 10 folders, 50,000 notes
// in 500 folders and 200,000 notes in 2,000 folders in the real window. The app's refresh (vault_list,
// the tree built and drawn, to the end of the frame that draws it) against
// vault_list alone; one key in the note
// search (a real key press into the empty input, to its results drawn)
// against the search's own filter timed in the same page just before it, and
// against a key that finds nothing to draw (a space), all on the page's clock
// and interleaved round by round; from the page's start to the tree drawn;
// the tree's rows in the DOM.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest node bench/workspace_ui/run.mjs
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, pressKeys, sandboxHome } from '../../tests/e2e/harness.mjs';
import { buildPages } from './bundle.mjs';

const WORKSPACES = [
  { folders: 10, perFolder: 100 },
  { folders: 500, perFolder: 100 },
  { folders: 2000, perFolder: 100 },
];
const ROUNDS = 7;
const KEYS = ['m', 'd', '9', '1', '5'];
const FIRST_KEY = '9';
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

// The tree drawn, asked again while a page that is loading cannot answer.
async function untilTree(b) {
  await b.waitUntil(() => b.execute(() => document.querySelector('.tree-body .row') !== null).catch(() => false), {
    timeout: 120000,
    interval: 100,
  });
}

// From the page's navigation start to the tree's first drawing.
async function reloadToTree(b) {
  // The page unloading may end the call before it answers.
  await b.execute(() => location.reload()).catch(() => {});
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

// One key typed into the note search with a real key press, into an empty
// input (or the first key into the search just opened): from its keydown to
// the frame after the one that drew what it changed (for a key with
// something to find, its results).
async function searchOneKey(app, key, { results = true, reopen = false } = {}) {
  const b = app.browser;
  if (reopen) {
    await pressKeys(app.display, 'Escape');
    await b.$('.search').waitForExist({ reverse: true, timeout: 5000 });
  }
  await b.executeAsync(async (results, reopen, done) => {
    if (reopen) document.querySelector('button[title="搜索笔记（⌘K）"]').click();
    while (!document.querySelector('.search input')) await new Promise((r) => setTimeout(r));
    const input = document.querySelector('.search input');
    input.value = '';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    window.__searchTiming = null;
    input.addEventListener(
      'keydown',
      () => {
        const t = performance.now();
        let painting = 0;
        const drawn = () =>
          (window.__searchTiming = {
            ms: performance.now() - t,
            toFrame: painting - t,
            shown: document.querySelectorAll('.search .result').length,
          });
        // The frame that draws it starts once this callback returns.
        const wait = () =>
          !results || document.querySelector('.search .result')
            ? ((painting = performance.now()), requestAnimationFrame(drawn))
            : requestAnimationFrame(wait);
        input.addEventListener('input', () => requestAnimationFrame(wait), { once: true });
      },
      { once: true },
    );
    input.focus();
    // The emptied popup drawn, and what it drew before faded away; the
    // search just opened is typed into at once, its listing on the way.
    if (reopen) done();
    else requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)));
  }, results, reopen);
  // One frame of this page as it is now, with nothing to draw.
  const frame = reopen ? null : await b.executeAsync((done) => {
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
  throw new Error(`no search results for ${key}`);
}

// The app as it starts, with its own tree and search; the search's own
// filter in the same page, on a listing of its own, beside each key.
async function realWindow(app, pages) {
  const b = app.browser;
  await untilTree(b);
  const starts = [];
  for (let i = 0; i < 3; i++) starts.push(await reloadToTree(b));
  await untilTree(b);
  const rows = await b.execute(() => document.querySelectorAll('.tree-body .row').length);
  await b.execute(`${pages}; window.workspaceBench = workspaceBench;`);
  const { failure, listMs } = await b.executeAsync((done) => {
    const t = performance.now();
    window.workspaceBench.searchFilter().then(
      (filter) => ((window.__filter = filter), done({ listMs: performance.now() - t })),
      (e) => done({ failure: String(e) }),
    );
  });
  if (failure) throw new Error(failure);
  await b.$('button[title="搜索笔记（⌘K）"]').click();
  await b.$('.search input').waitForExist({ timeout: 5000 });
  // The popup's own listing has arrived once a query finds something.
  await pressKeys(app.display, 'm');
  await b.$('.search .result').waitForExist({ timeout: 120000 });
  const searches = [];
  const echoes = [];
  const filters = Object.fromEntries(KEYS.map((k) => [k, []]));
  const firsts = [];
  for (let round = 0; round < ROUNDS; round++) {
    firsts.push(await searchOneKey(app, FIRST_KEY, { reopen: true }));
    // The reopened popup's listing arrives before the keys that follow.
    await sleep(2 * listMs + 500);
    echoes.push(await searchOneKey(app, 'space', { results: false }));
    for (const key of KEYS) {
      filters[key].push(await b.execute((k) => window.__filter(k), key));
      searches.push({ key, ...(await searchOneKey(app, key)) });
    }
  }
  return { starts, rows, searches, echoes, firsts, filters };
}

// The app's side bar mounted alone over the same native side: refreshes
// interleaved with vault_list alone.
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
  for (let i = 0; i < ROUNDS; i++) {
    lists.push(await b.executeAsync((done) => window.__bench.list().then(done)));
    refreshes.push(await b.executeAsync((done) => window.__bench.refresh().then(done)));
  }
  return { lists, refreshes };
}

async function measure(workspace) {
  const home = sandboxHome();
  const notes = workspace.folders * workspace.perFolder;
  seedWorkspace(path.join(home.root, 'Documents', 'quillnest'), workspace);
  const app = await launch({ home });
  try {
    const pages = await buildPages();
    const real = await realWindow(app, pages);
    const same = await sameBridge(app, pages);
    const list = median(same.lists.map((l) => l.ms));
    const refresh = median(same.refreshes.map((r) => r.ms));
    const ofRefresh = (key) => median(same.refreshes.map((r) => r[key])).toFixed(1);
    const start = median(real.starts.map((s) => s.tree));
    const scripts = median(real.starts.map((s) => s.scripts));
    console.log(`\n${notes} notes in ${workspace.folders} folders (${same.lists[0].entries} entries); load ${loadAverage()}`);
    console.log(`  vault_list alone (page clock)        median ${list.toFixed(1)} ms`);
    const treeGoal = 2 * list + FRAME_MS;
    console.log(
      `  listing → tree drawn                 median ${refresh.toFixed(1)} ms   ratio to vault_list ${(refresh / list).toFixed(2)}x` +
        `   goal ≤ 2× + a frame = ${treeGoal.toFixed(1)} ms: ${refresh <= treeGoal ? 'met' : 'NOT met'}`,
    );
    console.log(
      `    (its listing and the rows made ${ofRefresh('listed')} ms, the frame that draws the tree begins at ${ofRefresh('toFrame')} ms; ` +
        `the frame after it at ${ofRefresh('next')} ms)`,
    );
    console.log(`  page start → tree drawn              median ${start.toFixed(1)} ms (the page's scripts loaded at ${scripts.toFixed(1)} ms)`);
    // The frame the goal allows: a key that changes the input alone, drawn
    // (painting anything costs this window more than an idle frame).
    const echo = median(real.echoes.map((e) => e.ms));
    const idle = median([...real.echoes, ...real.searches].map((s) => s.frame));
    const drawnFrame = Math.max(FRAME_MS, echo);
    // Up to the frame that draws it: the key's event, the search, the DOM and
    // the wait for the frame; then that frame: style, layout, paint.
    const split = (timings) => {
      const toFrame = median(timings.map((s) => s.toFrame));
      return `(to its frame ${toFrame.toFixed(1)} ms, the frame ${median(timings.map((s) => s.ms - s.toFrame)).toFixed(1)} ms)`;
    };
    console.log(
      `  a key with nothing to find → drawn   median ${echo.toFixed(1)} ms ${split(real.echoes)}; an idle frame of the page ${idle.toFixed(1)} ms`,
    );
    const first = median(real.firsts.map((f) => f.ms));
    console.log(
      `  key "${FIRST_KEY}" first in the search just opened → results drawn   median ${first.toFixed(1)} ms ` +
        `(${real.firsts[0].shown} rows drawn; its listing on the way) ${split(real.firsts)}`,
    );
    for (const key of KEYS) {
      const own = median(real.filters[key].map((f) => f.ms));
      const keyed = real.searches.filter((s) => s.key === key);
      const drawnMs = median(keyed.map((s) => s.ms));
      const goal = drawnFrame + 2 * own;
      console.log(
        `  key "${key}" → results drawn            median ${drawnMs.toFixed(1)} ms, the filter alone ${own.toFixed(1)} ms ` +
          `(${real.filters[key][0].results} results, ${keyed[0].shown} rows drawn) ${split(keyed)}` +
          `   goal ≤ a drawn frame + 2× = ${goal.toFixed(1)} ms: ${drawnMs <= goal ? 'met' : 'NOT met'}` +
          `; ≤ an idle frame + 2× = ${(Math.max(FRAME_MS, idle) + 2 * own).toFixed(1)} ms: ${drawnMs <= Math.max(FRAME_MS, idle) + 2 * own ? 'met' : 'NOT met'}`,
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

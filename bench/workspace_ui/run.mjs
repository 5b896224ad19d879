// bench_workspace_ui: a workspace of 50,000 notes in 500 folders in the real
// window. From the page's start to the tree drawn, and from one key in the
// note search to its results drawn, each against vault_list alone measured
// in the same page; the tree's rows in the DOM. The native listing stops at
// its cap, so the side bar is also measured on the whole 50,000-note listing
// through the in-memory native side, in the same web view.
//
//   QUILLNEST_BINARY=build-test/desktop/quillnest node bench/workspace_ui/run.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { invoke, launch, pressKeys, sandboxHome } from '../../tests/e2e/harness.mjs';
import { buildPages } from './bundle.mjs';

const FOLDERS = 500;
const PER_FOLDER = 100;
const ROUNDS = 5;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

function seedWorkspace(root) {
  for (let f = 0; f < FOLDERS; f++) {
    const dir = path.join(root, `文件夹 ${String(f).padStart(3, '0')}`);
    mkdirSync(dir, { recursive: true });
    for (let n = 0; n < PER_FOLDER; n++) writeFileSync(path.join(dir, `笔记 ${n}.md`), `# 笔记 ${n}\n`);
  }
}

// vault_list through the bridge, timed on the page's clock.
const timedList = (b) =>
  b.executeAsync((done) => {
    const t = performance.now();
    window.__QUILLNEST__.invoke('vault_list', {}).then((list) => done({ ms: performance.now() - t, entries: list.length }));
  });

// From the page's navigation start to the tree's first drawing.
async function reloadToTree(b) {
  await b.execute(() => location.reload());
  for (const until = Date.now() + 30000; Date.now() < until; await sleep(50)) {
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
  await pressKeys(app.display, key);
  for (const until = Date.now() + 20000; Date.now() < until; await sleep(30)) {
    const timing = await b.execute(() => window.__searchTiming);
    if (timing) return timing;
  }
  throw new Error('no search results');
}

async function openSearch(b) {
  await b.$('button[title="搜索笔记（⌘K）"]').click();
  await b.$('.search input').waitForExist({ timeout: 5000 });
  await sleep(500);
}

async function realWindow(app) {
  const b = app.browser;
  await b.$('.tree-body .row').waitForExist({ timeout: 60000 });
  const lists = [];
  for (let i = 0; i < ROUNDS; i++) lists.push(await timedList(b));
  const starts = [];
  for (let i = 0; i < 3; i++) starts.push(await reloadToTree(b));
  await b.$('.tree-body .row').waitForExist({ timeout: 60000 });
  const rows = await b.execute(() => document.querySelectorAll('.tree-body .row').length);
  await openSearch(b);
  const searches = [];
  for (const key of ['m', 'd', '9', '1', '5']) searches.push(await searchOneKey(app, key));
  return { lists, starts, rows, searches };
}

async function wholeListing(app, pages) {
  const b = app.browser;
  await b.execute(`${pages}; window.workspaceBench = workspaceBench;`);
  const mounted = await b.executeAsync(
    (folders, perFolder, done) => {
      document.body.replaceChildren();
      const host = document.createElement('div');
      host.style.cssText = 'position:fixed;inset:0;display:flex';
      document.body.append(host);
      window.workspaceBench.mountSidebar(host, folders, perFolder).then(done, (e) => done({ failure: String(e) }));
    },
    FOLDERS,
    PER_FOLDER,
  );
  if (mounted.failure) throw new Error(mounted.failure);
  const scrolled = await b.executeAsync((done) => {
    const body = document.querySelector('.tree-body');
    const t = performance.now();
    body.scrollTop = body.scrollHeight;
    body.dispatchEvent(new Event('scroll'));
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        done({
          ms: performance.now() - t,
          rows: document.querySelectorAll('.tree-body .row').length,
          last: [...document.querySelectorAll('.tree-body .row .name')].at(-1)?.textContent,
        }),
      ),
    );
  });
  await b.execute(() => (window.__sidebar.searchOpen = true));
  await b.$('.search input').waitForExist({ timeout: 5000 });
  await sleep(1500);
  const searches = [];
  for (const key of ['m', 'd', '9']) searches.push(await searchOneKey(app, key));
  return { mounted, scrolled, searches };
}

async function main() {
  const pages = await buildPages();
  const home = sandboxHome();
  seedWorkspace(path.join(home.root, 'Documents', 'quillnest'));
  const app = await launch({ home });
  try {
    const real = await realWindow(app);
    const whole = await wholeListing(app, pages);
    const list = median(real.lists.map((l) => l.ms));
    const start = median(real.starts.map((s) => s.tree));
    const scripts = median(real.starts.map((s) => s.scripts));
    const search = median(real.searches.map((s) => s.ms));
    console.log(`bench_workspace_ui: ${FOLDERS * PER_FOLDER} notes in ${FOLDERS} folders; load ${loadAverage()}`);
    console.log(`real window, native listing: vault_list answers ${real.lists[0].entries} entries (the native cap)`);
    console.log(`  vault_list alone (page clock)        median ${list.toFixed(1)} ms`);
    console.log(`  page start → tree drawn              median ${start.toFixed(1)} ms   ratio to vault_list ${(start / list).toFixed(2)}x`);
    console.log(`    of which the page's scripts loaded ${scripts.toFixed(1)} ms, then ${(start - scripts).toFixed(1)} ms to the tree`);
    console.log(`  one key → search results drawn       median ${search.toFixed(1)} ms   ratio to vault_list ${(search / list).toFixed(2)}x`);
    console.log(`  tree rows in the DOM                 ${real.rows}`);
    console.log(`same web view, whole listing through the in-memory native side: ${whole.mounted.entries} entries`);
    console.log(`  listing (in-page native)             ${whole.mounted.listMs.toFixed(1)} ms`);
    console.log(`  listing → tree drawn                 ${whole.mounted.drawMs.toFixed(1)} ms   ratio to the listing ${(whole.mounted.drawMs / whole.mounted.listMs).toFixed(2)}x`);
    console.log(`  scroll to the end → drawn            ${whole.scrolled.ms.toFixed(1)} ms, last row "${whole.scrolled.last}"`);
    console.log(`  tree rows in the DOM                 ${whole.scrolled.rows}`);
    const wholeSearch = median(whole.searches.map((s) => s.ms));
    console.log(`  one key → search results drawn       median ${wholeSearch.toFixed(1)} ms (${whole.searches.map((s) => s.shown).join(', ')} result rows in the DOM)`);
    if (real.rows > 200 || whole.scrolled.rows > 200) {
      console.log('FAIL: the tree draws more rows than are visible');
      process.exitCode = 1;
    }
  } finally {
    await app.stop();
  }
}

await main();

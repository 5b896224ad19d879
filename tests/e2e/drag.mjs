// Dragging files onto the main window with the real pointer, from a small
// window that offers them as a file manager does (tests/file_drop).
import { spawn } from 'node:child_process';

import { xdotool } from './harness.mjs';

export const dragSource = process.env.QUILLNEST_DRAG_SOURCE;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the drag source window at x,y offering `files`; resolves once it is shown.
function startDragSource(display, x, y, files) {
  const proc = spawn(dragSource, [String(x), String(y), ...files], {
    env: { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  proc.stdout.on('data', (d) => lines.push(...String(d).split('\n').filter(Boolean)));
  const until = (word, ms) =>
    new Promise((resolve, reject) => {
      const end = Date.now() + ms;
      const check = () => {
        if (lines.includes(word)) resolve();
        else if (Date.now() > end) reject(new Error(`drag source: no "${word}" (${lines.join(', ')})`));
        else setTimeout(check, 50);
      };
      check();
    });
  return { proc, until };
}

// A real drag with the pointer: press on the source, move past the drag
// threshold, travel onto the target, hover so the two sides agree, release.
async function dragWithPointer(display, from, to) {
  await xdotool(display, ['mousemove', '--sync', String(from.x), String(from.y)]);
  await xdotool(display, ['mousedown', '1']);
  for (let i = 1; i <= 4; i++) {
    await xdotool(display, ['mousemove', String(from.x - 6 * i), String(from.y + 6 * i)]);
    await sleep(40);
  }
  for (let i = 1; i <= 10; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / 10);
    const y = Math.round(from.y + ((to.y - from.y) * i) / 10);
    await xdotool(display, ['mousemove', String(x), String(y)]);
    await sleep(60);
  }
  await sleep(300);
  await xdotool(display, ['mousemove', String(to.x + 4), String(to.y + 4)]);
  await sleep(300);
  await xdotool(display, ['mouseup', '1']);
}

// Drags `files` from a source beside the main window (which fills
// 1200×800 from the top left) into its middle, and waits for the drop.
export async function dragFiles(display, files) {
  const source = startDragSource(display, 1220, 40, files);
  try {
    await source.until('ready', 10000);
    await dragWithPointer(display, { x: 1300, y: 120 }, { x: 600, y: 420 });
    await source.until('dropped', 10000);
  } finally {
    source.proc.kill('SIGTERM');
  }
}

// From here on the page records the drop events it receives (and counts
// the drag events that reach it, which should be none).
export async function recordDrops(browser) {
  await browser.executeAsync((done) => {
    window.__drops = [];
    window.__pageDrags = 0;
    for (const type of ['dragenter', 'dragover', 'drop']) window.addEventListener(type, () => window.__pageDrags++, true);
    const names = ['quillnest://drop-open', 'quillnest://drop-image', 'quillnest://import-begin', 'quillnest://import-done'];
    Promise.all(names.map((n) => window.__QUILLNEST__.listen(n, (e) => window.__drops.push([n, e.payload])))).then(() =>
      done(true),
    );
  });
}

// The recorded events, once quillnest://import-done is among them or `ms` have passed.
export async function waitForImportDone(browser, ms) {
  let drops = [];
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    drops = await browser.execute(() => window.__drops);
    if (drops.some(([n]) => n === 'quillnest://import-done')) break;
  }
  return drops;
}

// Starts the real program under Xvfb, in a sandboxed home on a session bus of
// its own, drives it through WebKitWebDriver, and stops everything it
// started. What the program, the driver, the bus and Xvfb print, and the
// program's log, are kept under QUILLNEST_E2E_LOGS, one set of files a launch.
import { spawn } from 'node:child_process';
import { closeSync, copyFileSync, existsSync, mkdtempSync, mkdirSync, openSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

import { inspectorPort, killProcessesOf, listening, startSessionBus, startXvfb } from './processes.mjs';

export const binary = process.env.QUILLNEST_BINARY;
export const screenshotDir = process.env.QUILLNEST_SCREENSHOTS || path.resolve('screenshots');
const logDir = process.env.QUILLNEST_E2E_LOGS || path.resolve('e2e-logs');
const sessionBusConfig = fileURLToPath(new URL('../session-bus.conf', import.meta.url));

// Each test file runs in a process of its own: its launches are named after it.
const logPrefix = path.basename(process.argv[1] ?? 'e2e', '.test.mjs');
let launches = 0;

function openLog(name) {
  mkdirSync(logDir, { recursive: true });
  return openSync(path.join(logDir, name), 'w');
}

const exited = (proc) =>
  proc.exitCode !== null || proc.signalCode !== null
    ? Promise.resolve()
    : new Promise((resolve) => {
        proc.once('exit', resolve);
        setTimeout(resolve, 5000);
      });

// A sandboxed home: HOME and every XDG folder point into a fresh temporary tree.
export function sandboxHome() {
  const root = mkdtempSync(path.join(os.tmpdir(), 'quillnest-e2e-'));
  const env = {
    HOME: root,
    XDG_DATA_HOME: path.join(root, '.local/share'),
    XDG_CONFIG_HOME: path.join(root, '.config'),
    XDG_CACHE_HOME: path.join(root, '.cache'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return { root, env };
}

// Starts the program with its inspector server on a port of the harness's
// choosing, retried on another when that one turns out to be taken. (Left to
// the driver, the port is an ephemeral one that any connection on a busy
// machine can take before the program binds it; the program then runs
// without the server and the driver waits for a session that never comes.)
async function startProgram(args, env, logFd, cpus) {
  for (let attempt = 1; ; attempt++) {
    const port = inspectorPort();
    // taskset runs the program in its own place: the process is the program's.
    const [file, argv] = cpus ? ['taskset', ['-c', cpus, binary, ...args]] : [binary, args];
    const proc = spawn(file, argv, {
      env: { ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` },
      stdio: ['ignore', logFd, logFd],
    });
    try {
      await listening(proc, { port, what: 'the program' });
      return { proc, port };
    } catch (e) {
      proc.kill('SIGKILL');
      await exited(proc);
      if (!e.portTaken || attempt === 3) throw e;
    }
  }
}

// Launches the program; resolves to { browser, home, display, program, programLog, stop }
// (`programLog`: the file of what the program prints, the page's console included).
// A home passed in is the caller's to remove; one made here goes with the stop.
// `onBus(env)` may start services on the launch's session bus before the
// program starts (env carries the bus address); the processes it resolves
// to are stopped with the program. `cpus` pins the program (and its web
// process) to a list of cores, as taskset reads it.
export async function launch({ args = [], env = {}, home, onBus, cpus } = {}) {
  const ownHome = !home;
  home ??= sandboxHome();
  if (!binary) throw new Error('QUILLNEST_BINARY is not set');
  const name = `${logPrefix}-${++launches}`;
  const logs = Object.fromEntries(['program', 'driver', 'bus', 'xvfb'].map((k) => [k, openLog(`${name}.${k}.log`)]));
  const baseEnv = { ...process.env, ...home.env, ...env };
  const started = [];
  // The program may still be writing its data folder while it goes: remove
  // the home only once every process of this run is gone (a page that keeps
  // its window open outlives the session).
  const stop = async (browser) => {
    if (browser) await browser.deleteSession().catch(() => {});
    for (const proc of started.reverse()) {
      proc.kill('SIGTERM');
      await exited(proc);
    }
    killProcessesOf(home.root);
    for (const fd of Object.values(logs)) closeSync(fd);
    const programLog = path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop/logs/quillnest.log');
    if (existsSync(programLog)) copyFileSync(programLog, path.join(logDir, `${name}.quillnest.log`));
    if (ownHome) rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  };
  try {
    const xvfb = await startXvfb(logs.xvfb);
    started.push(xvfb.proc);
    const bus = await startSessionBus(sessionBusConfig, baseEnv, logs.bus);
    started.push(bus.proc);
    const childEnv = {
      ...baseEnv,
      DISPLAY: xvfb.display,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      QUILLNEST_AUTOMATION: '1',
      GDK_BACKEND: 'x11',
      NO_AT_BRIDGE: '1',
    };
    if (onBus) started.push(...(await onBus(childEnv)));
    const program = await startProgram(args, childEnv, logs.program, cpus);
    started.push(program.proc);
    // The driver takes a port of its own choosing and drives the program
    // already running; its port is read from the kernel, not guessed.
    const driver = spawn('WebKitWebDriver', ['--port=0', `--target=127.0.0.1:${program.port}`], {
      env: childEnv,
      stdio: ['ignore', logs.driver, logs.driver],
    });
    started.push(driver);
    const port = await listening(driver, { what: 'WebKitWebDriver' });
    const browser = await remote({
      hostname: '127.0.0.1',
      port,
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: {},
    });
    paintWhileShooting(browser);
    const programLog = path.join(logDir, `${name}.program.log`);
    return { browser, home, display: xvfb.display, program: program.proc, programLog, stop: () => stop(browser) };
  } catch (e) {
    await stop(null);
    throw e;
  }
}

// The page is drawn without composited layers, and there WebKit hands a
// screenshot over only with the page's next paint, which a page at rest never
// makes: while a screenshot is taken, the corner pixel changes its shade by a
// hair every 16 ms, so the shot comes with the next frame.
function paintWhileShooting(browser) {
  const start = () =>
    browser.execute(() => {
      const dot = document.createElement('div');
      dot.dataset.shotPaint = '';
      dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
      document.documentElement.append(dot);
      let odd = false;
      const paint = setInterval(() => {
        if (!dot.isConnected) return clearInterval(paint);
        odd = !odd;
        dot.style.backgroundColor = odd ? 'rgba(0, 0, 0, 0.02)' : 'rgba(0, 0, 0, 0.01)';
      }, 16);
    });
  const end = () => browser.execute(() => document.querySelector('[data-shot-paint]')?.remove());
  for (const onElement of [false, true]) {
    browser.overwriteCommand(
      'saveScreenshot',
      async function (shoot, ...args) {
        await start();
        try {
          return await shoot(...args);
        } finally {
          await end();
        }
      },
      onElement,
    );
  }
}

// Waits until `test` holds for what `read` answers; fails with the last
// answer, so a failure shows what the window showed. Resolves to it.
export async function untilShown(b, read, test, what, timeout = 10000) {
  let last;
  try {
    await b.waitUntil(async () => test((last = await read())), { timeout, interval: 100 });
  } catch {
    throw new Error(`${what}: ${JSON.stringify(last)}`);
  }
  return last;
}

// The cursor at the end of the editor's text, the keyboard in the editor.
export const focusEditorEnd = (b) =>
  b.execute(() => {
    const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });

// Calls a command through the page's bridge: { ok, value } or { ok: false, text }.
// (A WebDriver result must not carry an "error" key: clients read it as a failure.)
export function invoke(browser, cmd, args = {}) {
  return browser.executeAsync(
    (cmd, args, done) => {
      window.__QUILLNEST__.invoke(cmd, args).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, text: String(error) }),
      );
    },
    cmd,
    args,
  );
}

// Real key presses on the program's X display (they pass through GTK, menus
// and accelerators included, unlike WebDriver's synthesized keys).
export function xdotool(display, args) {
  return new Promise((resolve, reject) => {
    let out = '';
    const proc = spawn('xdotool', args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] });
    proc.stdout.on('data', (d) => (out += d));
    proc.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`xdotool ${args[0]} exited with ${code}`))));
  });
}

// Where the page's top left lies on the screen: the pointer moved to a
// known point tells the page where it is.
export async function pageOrigin(app) {
  const b = app.browser;
  await b.execute(() => {
    window.__pointer = null;
    window.addEventListener('mousemove', (e) => (window.__pointer = [e.clientX, e.clientY]), { once: true });
  });
  await xdotool(app.display, ['mousemove', '--sync', '300', '300']);
  await xdotool(app.display, ['mousemove', '--sync', '302', '302']);
  await b.waitUntil(() => b.execute(() => window.__pointer !== null), { timeout: 5000 });
  const [x, y] = await b.execute(() => window.__pointer);
  return { x: 302 - x, y: 302 - y };
}

// A real pointer click near the start of the element's first line.
export async function pointerClick(app, selector) {
  const origin = await pageOrigin(app);
  const at = await app.browser.execute((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + Math.min(40, r.width / 2), y: r.top + 10 };
  }, selector);
  await xdotool(app.display, ['mousemove', '--sync', String(Math.round(origin.x + at.x)), String(Math.round(origin.y + at.y)), 'click', '1']);
}

// The program's visible top-level windows, oldest first.
async function programWindows(display) {
  const out = await xdotool(display, ['search', '--sync', '--onlyvisible', '--class', 'quillnest']);
  return out.split('\n').filter(Boolean);
}

export async function pressKeys(display, ...keys) {
  const [main] = await programWindows(display);
  await xdotool(display, ['windowfocus', '--sync', main, 'key', '--delay', '50', ...keys]);
}

// Text typed into the main window as real key presses, one character at a
// time; each "\n" presses Return.
export async function typeText(display, text, delayMs = 30) {
  const [main] = await programWindows(display);
  await xdotool(display, ['windowfocus', '--sync', main]);
  const lines = text.split('\n');
  for (const [i, line] of lines.entries()) {
    if (line) await xdotool(display, ['type', '--delay', String(delayMs), '--', line]);
    if (i < lines.length - 1) await xdotool(display, ['key', '--delay', String(delayMs), 'Return']);
  }
}

const keysyms = { ' ': 'space', '.': 'period', ',': 'comma', '-': 'minus', '#': 'numbersign' };

// Text typed at `delayMs` a key and then, at the same pace, the key
// combinations `keys`: one run of xdotool, so nothing waits between the last
// character and the first combination. The text is letters, digits and " .,-#".
export async function typeThenPress(display, text, delayMs, ...keys) {
  const typed = [...text].map((c) => {
    if (/^[A-Za-z0-9]$/.test(c)) return c;
    if (keysyms[c]) return keysyms[c];
    throw new Error(`typeThenPress cannot type ${JSON.stringify(c)}`);
  });
  const [main] = await programWindows(display);
  await xdotool(display, ['windowfocus', '--sync', main, 'key', '--delay', String(delayMs), ...typed, ...keys]);
}

// The program's window asked to close, as a window manager does when its
// close button is clicked (tests/close_request).
export async function requestClose(display) {
  const [main] = await programWindows(display);
  await new Promise((resolve, reject) => {
    const proc = spawn(process.env.QUILLNEST_CLOSE_REQUEST, [main], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    proc.on('error', reject);
    proc.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`close_request exited with ${code}`))));
  });
}

// Puts data on the display's clipboard (xclip stays to serve it and hands
// over once it owns the selection).
export function clipboard(display, type, data) {
  return new Promise((resolve, reject) => {
    const proc = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i'], {
      env: { ...process.env, DISPLAY: display },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    proc.on('error', reject);
    proc.stdin.end(data);
    setTimeout(resolve, 300);
  });
}

// Keys for the newest window, such as a dialog over the main window.
export async function pressKeysInDialog(display, ...keys) {
  let windows = await programWindows(display);
  for (const until = Date.now() + 5000; windows.length < 2 && Date.now() < until; ) {
    await new Promise((r) => setTimeout(r, 100));
    windows = await programWindows(display);
  }
  if (windows.length < 2) throw new Error('no dialog appeared');
  const newest = windows[windows.length - 1];
  await xdotool(display, ['windowfocus', newest]);
  await xdotool(display, ['key', '--delay', '50', ...keys]);
}

// The whole screen of the program's display, window frame and menu bar included.
export function screenshotScreen(display, file) {
  return new Promise((resolve, reject) => {
    const proc = spawn('import', ['-window', 'root', file], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    proc.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`import exited with ${code}`))));
  });
}

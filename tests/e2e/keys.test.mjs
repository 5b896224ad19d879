// Every key typed just before a shortcut, a close of the window or a quit
// lands, in order, in the note it was typed into: real keys through the X
// server at 5-25 ms a key, the files checked on disk byte for byte. With
// QUILLNEST_E2E_BUSY the program runs on cores made busy on purpose
// (busy.mjs), where these races show; `bash tests/e2e/busy_rounds.sh` runs
// this file so.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import { busyCores, loadMachine, raceRounds } from './busy.mjs';
import { focusEditorEnd, launch, requestClose, sandboxHome, typeThenPress, untilShown } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ROUNDS = raceRounds(2, 4);
const PACES = [25, 12, 5];
// Letters, digits and " .,-": what the X server types the same on every keyboard map.
const sentence = (round) => ` round ${round}, typed right before the shortcut.`;

const look = (b) =>
  b.execute(() => ({
    file: document.querySelector('.statusbar .file-name')?.textContent ?? null,
    tabs: [...document.querySelectorAll('.tab')].map((t) => t.title),
    saved: document.querySelector('.save-dot')?.classList.contains('saved') ?? false,
    banner: document.querySelector('.error-banner')?.textContent ?? null,
    editor: document.querySelector('.editor-pane .cm-content')?.cmTile?.root?.view?.state.doc.toString() ?? null,
  }));

const until = (b, test, what, timeout = 20000) => untilShown(b, () => look(b), test, what, timeout);

// What a file holds once it stops changing (the save is 800 ms after the last key).
async function settled(file, want, timeout = 20000) {
  const read = () => (existsSync(file) ? readFileSync(file, 'utf8') : null);
  for (const end = Date.now() + timeout; read() !== want && Date.now() < end; ) await sleep(100);
  return read();
}

async function exited(app, timeout = 20000) {
  for (const end = Date.now() + timeout; app.program.exitCode === null && app.program.signalCode === null; ) {
    if (Date.now() > end) assert.fail('the program did not exit');
    await sleep(50);
  }
}

function workspaceHome(files) {
  const home = sandboxHome();
  const ws = path.join(home.root, 'Documents', 'quillnest');
  mkdirSync(ws, { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(path.join(ws, name), text);
  const data = path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop');
  mkdirSync(data, { recursive: true });
  writeFileSync(path.join(data, 'welcome-seeded'), '1');
  return { home, ws };
}

// Clicks a note's row in the tree, as a person opens it.
async function showNote(b, name) {
  const row = b.$(`//div[contains(concat(" ", @class, " "), " row ")][.//span[contains(concat(" ", @class, " "), " name ") and text()="${name}"]]`);
  await row.click();
  await until(b, (s) => s.file === `${name}.md` && s.editor !== null, `${name} is shown`);
}

describe('keys typed right before a shortcut', () => {
  let app;
  let ws;
  let unload = () => {};
  before(async () => {
    const made = workspaceHome({ 'a.md': 'alpha\n', 'b.md': 'beta\n' });
    ws = made.ws;
    app = await launch({ home: made.home, cpus: busyCores });
    await app.browser.$('.tree-body .row').waitForExist({ timeout: 20000 });
  });
  beforeEach(() => (unload = loadMachine()));
  afterEach(() => unload());
  after(async () => {
    await app?.stop();
  });

  // F10 opens the menu bar; "新建笔记" is the second menu's first item.
  for (const [how, keys] of [
    ['Ctrl+N', ['ctrl+n']],
    ['新建笔记 chosen in the menu bar', ['F10', 'Right', 'Down', 'Return']],
  ]) {
    it(`stay in their note when ${how} makes a new one, which starts empty`, async () => {
      const b = app.browser;
      let want = readFileSync(path.join(ws, 'a.md'), 'utf8');
      for (let round = 1; round <= ROUNDS; round++) {
        await showNote(b, 'a');
        await focusEditorEnd(b);
        const before = new Set(readdirSync(ws));
        const typed = sentence(round);
        want += typed;
        await typeThenPress(app.display, typed, PACES[round % PACES.length], ...keys);
        const shown = await until(b, (s) => s.file?.startsWith('未命名') && !before.has(s.file), `round ${round}: the new note is shown`);
        assert.equal(await settled(path.join(ws, 'a.md'), want), want, `round ${round}: every key is in a.md, in order`);
        assert.equal(await settled(path.join(ws, shown.file), ''), '', `round ${round}: the new note holds no key`);
        await until(b, (s) => s.saved && s.editor === '' && s.banner === null, `round ${round}: the new note is empty and saved`);
      }
    });
  }

  it('stay in their note when Ctrl+W closes it, and none reach the tab shown next', async () => {
    const b = app.browser;
    let want = 'beta\n';
    const neighbour = readFileSync(path.join(ws, 'a.md'), 'utf8');
    for (let round = 1; round <= ROUNDS; round++) {
      await showNote(b, 'a');
      await showNote(b, 'b');
      await focusEditorEnd(b);
      const typed = sentence(round);
      want += typed;
      await typeThenPress(app.display, typed, PACES[round % PACES.length], 'ctrl+w');
      await until(b, (s) => !s.tabs.includes('b.md') && s.file !== 'b.md', `round ${round}: b's tab is closed`);
      assert.equal(await settled(path.join(ws, 'b.md'), want), want, `round ${round}: every key is in b.md, in order`);
      const shown = await until(b, (s) => s.saved && s.file !== null && s.banner === null, `round ${round}: the next tab is shown`);
      assert.equal(shown.editor, readFileSync(path.join(ws, shown.file), 'utf8'), `round ${round}: no key reached ${shown.file}`);
      assert.equal(readFileSync(path.join(ws, 'a.md'), 'utf8'), neighbour);
    }
  });
});

describe('keys typed right before the window goes', () => {
  let home;
  let ws;
  let app;
  let unload = () => {};
  before(() => {
    ({ home, ws } = workspaceHome({ 'note.md': 'start\n' }));
  });
  beforeEach(() => (unload = loadMachine()));
  afterEach(async () => {
    unload();
    await app?.stop();
    app = null;
  });

  // Each round starts the program again: it reopens the note it showed last.
  async function startOnNote() {
    app = await launch({ home, cpus: busyCores });
    const b = app.browser;
    await b.$('.tree-body .row').waitForExist({ timeout: 20000 });
    await showNote(b, 'note');
    await focusEditorEnd(b);
  }

  const ends = [
    ['Ctrl+Q', () => typeThenPress(app.display, ' and quits with ctrl q.', 5, 'ctrl+q')],
    ['the window\u2019s close', async () => {
      await typeThenPress(app.display, ' and closes right after this sentence.', 5);
      await requestClose(app.display);
    }],
  ];
  for (const [how, end] of ends) {
    it(`are all written when ${how} follows at once`, async () => {
      let want = readFileSync(path.join(ws, 'note.md'), 'utf8');
      for (let round = 1; round <= ROUNDS; round++) {
        await startOnNote();
        want += how === 'Ctrl+Q' ? ' and quits with ctrl q.' : ' and closes right after this sentence.';
        await end();
        await exited(app);
        assert.equal(readFileSync(path.join(ws, 'note.md'), 'utf8'), want, `round ${round}`);
        await app.stop();
        app = null;
      }
    });
  }

  it('names a note after the heading typed right before Ctrl+Q', async () => {
    app = await launch({ home, cpus: busyCores });
    const b = app.browser;
    await until(b, (s) => s.editor !== null && s.file !== null, 'a note is shown');
    await b.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.focus());
    const before = new Set(readdirSync(ws));
    await typeThenPress(app.display, '', 25, 'ctrl+n');
    const untitled = (await until(b, (s) => s.file?.startsWith('未命名') && !before.has(s.file), 'a new note')).file;
    await b.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.focus());
    await typeThenPress(app.display, '# field notes', 12, 'ctrl+q');
    await exited(app);
    assert.equal(readFileSync(path.join(ws, 'field notes.md'), 'utf8'), '# field notes');
    assert.equal(existsSync(path.join(ws, untitled)), false, `${untitled} was renamed`);
  });
});

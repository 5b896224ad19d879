import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch } from './harness.mjs';

// Every character JSON escapes, the line and paragraph separators, a
// character outside the basic plane and a byte-order mark.
const ESCAPES =
  Array.from({ length: 0x20 }, (_, i) => String.fromCharCode(i)).join('') +
  '"\\/\u007f\u2028\u2029\ud83d\ude00\ufeff中文';

// Calls at least this long travel through the memory shared with the native
// side (the bridge's threshold is 64 Ki UTF-16 units of JSON).
const STAGED = 1 << 17;

describe('answers and events on their way to the page', () => {
  let app;
  let dir;
  // How many calls the native side has taken out of the shared memory so far.
  const stagedCalls = () =>
    readFileSync(path.join(app.home.env.XDG_DATA_HOME, 'com.quillnest.desktop/logs/quillnest.log'), 'utf8').split(
      ' bytes from the page in shared memory',
    ).length - 1;
  before(async () => {
    app = await launch({ env: { QUILLNEST_LOG: 'quillnest_app_lib=debug' } });
    dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
  });
  after(async () => {
    await app?.stop();
  });

  it('keeps the order under a burst of 200 edits: each event before its answer and before the next event', async () => {
    const note = path.join(dir, 'burst.md');
    writeFileSync(note, '# Burst\n\nfirst paragraph\n\nsecond paragraph\n\n```js\nlet x = 1;\n```\n');
    assert.equal((await invoke(app.browser, 'doc_open', { path: note })).ok, true);
    const log = await app.browser.executeAsync((note, done) => {
      const bridge = window.__QUILLNEST__;
      const log = [];
      bridge
        .listen('quillnest://blocks-updated', (e) => {
          log.push(['event', e.payload.blocks.filter((b) => b.html !== null).map((b) => b.id)]);
        })
        .then((unlisten) => {
          // "second" ends at UTF-16 offset 32: type 200 letters after it at once.
          const calls = [];
          for (let i = 0; i < 200; i++) {
            const at = 32 + i;
            calls.push(
              bridge
                .invoke('doc_edit', { path: note, edits: [{ start: at, end: at, insert: 'x' }] })
                .then((answer) => log.push(['answer', i, answer.dirty])),
            );
          }
          return Promise.all(calls).then(() => {
            unlisten();
            done(log);
          });
        })
        .catch((e) => done([['error', String(e)]]));
    }, note);
    assert.equal(log.length, 400, JSON.stringify(log.slice(0, 4)));
    for (let i = 0; i < 200; i++) {
      const [event, answer] = [log[2 * i], log[2 * i + 1]];
      assert.equal(event[0], 'event', `entry ${2 * i} is the event of edit ${i}`);
      assert.deepEqual(answer.slice(0, 2), ['answer', i], `entry ${2 * i + 1} is the answer of edit ${i}`);
      assert.deepEqual(event[1], answer[2], `edit ${i}: the event carries the blocks its answer names`);
      assert.equal(answer[2].length, 1);
    }
    const opened = await invoke(app.browser, 'doc_open', { path: note });
    assert.ok(opened.value.text.includes(`second${'x'.repeat(200)} paragraph`));
  });

  it('hands every listener the one parsed payload', async () => {
    const same = await app.browser.executeAsync((done) => {
      const bridge = window.__QUILLNEST__;
      const seen = [];
      Promise.all([
        bridge.listen('test://shared', (e) => seen.push(e.payload)),
        bridge.listen('test://shared', (e) => seen.push(e.payload)),
      ])
        .then((unlisten) =>
          bridge.invoke('plugin:event|emit', { event: 'test://shared', payload: { a: [1] } }).then(() => {
            unlisten.forEach((u) => u());
            done(seen.length === 2 && seen[0] === seen[1] && seen[0].a[0] === 1);
          }),
        )
        .catch((e) => done(String(e)));
    });
    assert.equal(same, true);
  });

  it('carries every JSON escape intact, in answers and in events', async () => {
    const note = path.join(dir, 'escapes.md');
    const text = `Escapes: ${ESCAPES}\n\n\`${ESCAPES}\`\n`;
    writeFileSync(note, text);
    const opened = await invoke(app.browser, 'doc_open', { path: note });
    assert.equal(opened.ok, true, opened.text);
    assert.equal(opened.value.text, text.replaceAll('\r', '\n'));

    const echoed = await app.browser.executeAsync((payload, done) => {
      const bridge = window.__QUILLNEST__;
      bridge
        .listen('test://escapes', (e) => done(e.payload))
        .then(() => bridge.invoke('plugin:event|emit', { event: 'test://escapes', payload }))
        .catch((e) => done(String(e)));
    }, { text: ESCAPES, [ESCAPES]: [ESCAPES] });
    assert.deepEqual(echoed, { text: ESCAPES, [ESCAPES]: [ESCAPES] });

    // The same characters in a call long enough for the shared memory, in a
    // key and in a value; the listen built-in answers with its handler.
    const before = stagedCalls();
    const long = ESCAPES.repeat(Math.ceil(STAGED / ESCAPES.length));
    const handler = { [long]: long, short: ESCAPES };
    const answered = await invoke(app.browser, 'plugin:event|listen', { event: 'test://none', handler });
    assert.equal(answered.ok, true, answered.text);
    assert.deepEqual(answered.value, handler);
    assert.equal(stagedCalls(), before + 1, 'the call went through the shared memory');
  });

  it('gives long strings back as they were when they travel set apart from the JSON', async () => {
    const results = await app.browser.executeAsync((escapes, done) => {
      const bridge = window.__QUILLNEST__;
      // Long ASCII strings (set apart) with every escape JSON has for ASCII,
      // beside a long string past ASCII and a long key (both kept in the
      // JSON), a key "__proto__", nesting, and a text far past the 64 KiB
      // from which texts are spliced.
      const ascii = ('<span class="tok-a">x</span>' + escapes.replace(/[^\x00-\x7f]/g, '')).repeat(8);
      const wide = 'w' + escapes.repeat(16);
      const spliced = {
        blocks: Array.from({ length: 400 }, (_, id) => ({ id, html: ascii + id, line: null })),
        nested: [[ascii, [wide, { [ascii]: ascii }]], 'short'],
        ['__proto__']: ascii,
      };
      // The same with a string value that begins with U+0000: not spliced.
      const whole = { ...spliced, nul: '\u0000' + ascii };
      const sameAs = (sent) => (got) =>
        JSON.stringify(got) === JSON.stringify(sent) &&
        (typeof sent !== 'object' || Object.getPrototypeOf(got) === Object.prototype);
      const checks = [JSON.stringify(spliced).length > 1 << 16];
      let unlisten;
      let check;
      bridge
        .listen('test://spliced', (e) => checks.push(check(e.payload)))
        .then((u) => {
          unlisten = u;
          let chain = Promise.resolve();
          for (const sent of [spliced, whole, ascii.repeat(300)]) {
            chain = chain
              .then(() => {
                check = sameAs(sent);
                return bridge.invoke('plugin:event|emit', { event: 'test://spliced', payload: sent });
              })
              .then(() => bridge.invoke('plugin:event|listen', { event: 'test://none', handler: sent }))
              .then((answer) => checks.push(sameAs(sent)(answer)));
          }
          return chain;
        })
        .then(() => {
          unlisten();
          done(checks);
        })
        .catch((e) => done([String(e)]));
    }, ESCAPES);
    assert.deepEqual(results, [true, true, true, true, true, true, true]);
  });

  it('refuses an argument holding a lone surrogate natively, with the reader\'s text', async () => {
    const refused = await app.browser.executeAsync((done) => {
      const bridge = window.__QUILLNEST__;
      Promise.all(
        // The last two long enough for the shared memory.
        [
          { path: 'a\ud800.md' },
          { path: '\udc00' },
          { path: 'a\ud800.md', pad: 'x'.repeat(1 << 17) },
          { pad: 'x'.repeat(1 << 17), path: '\udc00' },
        ].map((args) =>
          bridge.invoke('doc_open', args).then(
            () => 'answered',
            (e) => String(e),
          ),
        ),
      ).then(done);
    });
    // Each is refused as the command's argument, with the reader's reason.
    const leading = 'invalid args `path` for command `doc_open`: lone leading surrogate in hex escape';
    const trailing = 'invalid args `path` for command `doc_open`: lone trailing surrogate in hex escape';
    assert.deepEqual(refused, [leading, trailing, leading, trailing]);
  });

  it('keeps the order of calls when a long one goes through the shared memory', async () => {
    const note = path.join(dir, 'order.md');
    writeFileSync(note, 'abc\n');
    assert.equal((await invoke(app.browser, 'doc_open', { path: note })).ok, true);
    const before = stagedCalls();
    // Sent at once: a short edit, a long one after it, a short one after that.
    // Each edit's offsets hold only once the one before it has been applied.
    const answers = await app.browser.executeAsync((note, done) => {
      const bridge = window.__QUILLNEST__;
      const long = '长😀\n"'.repeat(1 << 16); // 320 Ki UTF-16 units
      const edit = (start, insert) => bridge.invoke('doc_edit', { path: note, edits: [{ start, end: start, insert }] });
      const log = [];
      Promise.all(
        [edit(0, 'A'), edit(1, long), edit(1 + long.length, 'B')].map((p, i) =>
          p.then(
            () => log.push(i),
            (e) => log.push(`${i}: ${e}`),
          ),
        ),
      ).then(() => done(log));
    }, note);
    assert.deepEqual(answers, [0, 1, 2]);
    assert.equal(stagedCalls(), before + 1);
    const opened = await invoke(app.browser, 'doc_open', { path: note });
    assert.equal(opened.value.text, `A${'长😀\n"'.repeat(1 << 16)}Babc\n`);
  });

  it('carries strings of 10 MiB and 33 MB intact both ways', async () => {
    await app.browser.setTimeout({ script: 180000 });
    const before = stagedCalls();
    const result = await app.browser.executeAsync((done) => {
      const bridge = window.__QUILLNEST__;
      const text10 = 'a中😀"\\\n\u2028'.repeat(Math.ceil((10 << 20) / 14)); // 10 MiB of UTF-8
      // Mostly ASCII, so it travels in its ASCII form, and in memory of its own.
      const text33 = ('x'.repeat(1 << 20) + '中').repeat(33);
      const checks = [];
      let unlisten;
      bridge
        .listen('test://large', (e) => checks.push(e.payload === text10 || e.payload === text33))
        .then((u) => {
          unlisten = u;
          return bridge.invoke('plugin:event|emit', { event: 'test://large', payload: text10 });
        })
        // The listen built-in answers with the handler it was given: a JSON value carried back.
        .then(() => bridge.invoke('plugin:event|listen', { event: 'test://none', handler: text10 }))
        .then((answer) => checks.push(answer === text10))
        .then(() => bridge.invoke('plugin:event|emit', { event: 'test://large', payload: text33 }))
        .then(() => bridge.invoke('plugin:event|listen', { event: 'test://none', handler: text33 }))
        .then((answer) => checks.push(answer === text33))
        .then(() => {
          unlisten();
          done(checks);
        })
        .catch((e) => done([String(e)]));
    });
    assert.deepEqual(result, [true, true, true, true]);
    // Every call of the page's here went through the shared memory: two of 10 MiB, two of 33 MB.
    assert.equal(stagedCalls(), before + 4);
  });
});

// A note of 20 MB in the real window: the preview draws its first screen and
// keeps only the blocks near its view drawn, typing reaches the preview, and
// scrolling or a link to a far heading draws what comes into view.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch, typeText, untilShown } from './harness.mjs';

const painted = (b) => b.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

// One section of ordinary Markdown: a heading, prose with inline math, a
// list, code, a table and a quote.
const section = (i) =>
  [
    `## Section ${i}`,
    `Paragraph ${i} keeps the notes of the day in order, with a bound $O(n \\log n)$ and **bold** words and \`code\`.`,
    `- item one of ${i}\n- item two of ${i}\n  - nested item`,
    '```js\nconst total = items.reduce((a, b) => a + b, 0);\nconsole.log(total);\n```',
    `| field | value |\n| --- | ---: |\n| width | ${i % 97} |`,
    `> A quoted line ${i}, and a second sentence in it.`,
  ].join('\n\n');

function largeNote(bytes) {
  const parts = ['# A large note', 'Jump to [the closing words](#closing-words).'];
  let size = 0;
  for (let i = 1; size < bytes; i++) {
    parts.push(section(i));
    size += parts[parts.length - 1].length + 2;
  }
  parts.push('## Closing words', 'The last paragraph of the note.');
  return { text: parts.join('\n\n') + '\n', sections: parts.length - 4 };
}

describe('the preview of a 20 MB note', () => {
  let app;
  let sections;
  before(async () => {
    app = await launch();
    const b = app.browser;
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    const note = largeNote(20_000_000);
    sections = note.sections;
    const file = path.join(dir, 'large.md');
    writeFileSync(file, note.text);
    await b.$('.statusbar').waitForExist({ timeout: 10000 });
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [file] });
  });
  after(async () => {
    await app?.stop();
  });

  // The text of the drawn block at a height of the pane (0 top, 1 bottom),
  // or of the first one below it.
  const blockAt = (where) =>
    app.browser.execute((where) => {
      const pane = document.querySelector('.preview').getBoundingClientRect();
      const y = pane.top + 40 + (pane.height - 80) * where;
      for (const el of document.querySelectorAll('.preview .md-chunk:not(.parked) > .md-block')) {
        const r = el.getBoundingClientRect();
        if (r.bottom > y && r.top < pane.bottom) return el.textContent.trim();
      }
      return null;
    }, where);

  it('draws its first screen, and of all its blocks only those near the view', async () => {
    const b = app.browser;
    await b.waitUntil(async () => (await blockAt(0))?.startsWith('A large note') && Boolean(await blockAt(1)), {
      timeout: 120000,
      timeoutMsg: 'the preview did not draw its first screen',
    });
    // Every block comes into the list, most of them as empty elements.
    const expected = 4 + sections * 6;
    await b.waitUntil(() => b.execute((n) => document.querySelectorAll('.preview .md-block').length === n, expected), {
      timeout: 120000,
      timeoutMsg: 'the preview did not take in every block',
    });
    const drawn = await b.execute(() => document.querySelectorAll('.preview .md-block:not(:empty)').length);
    assert.ok(drawn > 10 && drawn < 5000, `${drawn} of ${expected} blocks drawn`);
    assert.ok((await blockAt(0)).startsWith('A large note'));
  });

  it('takes typing in the middle of the note into the preview', async () => {
    const b = app.browser;
    const mid = Math.floor(sections / 2);
    const paragraph = `Paragraph ${mid} keeps`;
    // The block scrolled to is drawn once it comes near the view, and the
    // blocks drawn around it may move it: scrolled to until it stays.
    await b.waitUntil(
      async () => {
        await b.execute((at) => document.querySelectorAll('.preview .md-block')[at].scrollIntoView({ block: 'center' }), 2 + (mid - 1) * 6 + 1);
        await painted(b);
        return (await blockAt(0.5))?.startsWith(paragraph);
      },
      { timeout: 10000, timeoutMsg: 'the middle was not drawn' },
    );
    await b.execute((at) => document.querySelectorAll('.preview .md-block')[at].firstElementChild.click(), 2 + (mid - 1) * 6 + 1);
    await b.waitUntil(() => b.execute((p) => document.querySelector('.preview .md-block.active')?.textContent.startsWith(p), paragraph), {
      timeout: 10000,
      timeoutMsg: 'a click did not make the block the active one',
    });
    await b.execute(() => document.querySelector('.cm-content').focus());
    await typeText(app.display, 'Typed here. ');
    await b.waitUntil(() => b.execute((p) => document.querySelector('.preview .md-block.active')?.textContent.startsWith(`Typed here. ${p}`), paragraph), {
      timeout: 20000,
      timeoutMsg: 'the typing did not reach the preview',
    });
    assert.ok((await b.execute(() => document.querySelector('.cm-content').textContent)).includes(`Typed here. Paragraph ${mid} keeps`));
  });

  it('draws the far end when a link names its heading, and when scrolled to', async () => {
    const b = app.browser;
    await b.execute(() => (document.querySelector('.preview').scrollTop = 0));
    await b.waitUntil(async () => (await blockAt(0))?.startsWith('A large note'), { timeout: 10000, timeoutMsg: 'the top was not drawn again' });
    await b.execute(() => document.querySelector('.preview a[href="#closing-words"]').click());
    await b.waitUntil(
      () =>
        b.execute(() => {
          const pane = document.querySelector('.preview').getBoundingClientRect();
          const h = [...document.querySelectorAll('.preview h2')].find((e) => e.textContent === 'Closing words');
          const r = h?.getBoundingClientRect();
          return Boolean(r && r.top >= pane.top && r.bottom <= pane.bottom);
        }),
      { timeout: 10000, timeoutMsg: 'the link did not bring its heading into view' },
    );
    await b.execute(() => {
      const pane = document.querySelector('.preview');
      pane.scrollTop = pane.scrollHeight;
    });
    const end = () =>
      b.execute(() => {
        const last = document.querySelector('.preview article > .md-chunk:last-child > .md-block:last-child');
        return { text: last?.textContent.trim(), parked: last?.parentElement.classList.contains('parked') };
      });
    await untilShown(b, end, (v) => v.text === 'The last paragraph of the note.', 'the end of the note was not drawn');
    const inView = await b.execute(() => {
      const pane = document.querySelector('.preview').getBoundingClientRect();
      const r = document.querySelector('.preview article > .md-chunk:last-child > .md-block:last-child').getBoundingClientRect();
      return r.top >= pane.top && r.bottom <= pane.bottom;
    });
    assert.equal(inView, true, 'the last block is in view');
  });
});

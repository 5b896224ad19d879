// Formulas typeset from the note's own TeX in the real window: every formula
// of the preview, of the exported page and of the slide deck is what KaTeX
// makes of its source typed in the note, with no Markdown rule applied inside
// it (snapshots under build*/screenshots/math/).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { exportFromPopover, viewExported } from './exporting.mjs';
import { invoke, launch, screenshotDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The KaTeX the page is built with, run here on the raw TeX.
const katex = createRequire(path.join(here, '..', '..', 'frontend', 'package.json'))('katex');
const shots = path.join(screenshotDir, 'math');

const inline = (tex) => ({ tex, display: false });
const display = (tex) => ({ tex, display: true });
// One paragraph of the note: text and formulas, in order.
const paragraph = (...parts) => ({
  source: parts.map((p) => (typeof p === 'string' ? p : p.display ? `$$\n${p.tex}\n$$` : `$${p.tex}$`)).join(''),
  formulas: parts.filter((p) => typeof p !== 'string'),
});

const TABLE = [
  paragraph(inline(String.raw`\int_0^1 x^2 \, dx`), ' 与细空格 ', inline(String.raw`a\,b`), ' ', inline(String.raw`a\;b`), ' ', inline(String.raw`a\!b`)),
  paragraph(display(String.raw`\begin{aligned} a &= b + c \\ d &= e \end{aligned}`)),
  paragraph(display(String.raw`f(x) = \begin{cases} 0 & x < 0 \\ 1 & x \ge 0 \end{cases}`)),
  paragraph('矩阵 ', inline(String.raw`\begin{matrix} a & b \\ c & d \end{matrix}`)),
  paragraph('集合 ', inline(String.raw`\{ x \mid x > 0 \}`), ' 与 ', inline(String.raw`\left\{ \frac{a}{b} \right.`)),
  paragraph(inline(String.raw`\_ \# \% \&`), ' 转义符号'),
  paragraph(inline('a*b*c'), ' 和 ', inline('a_1 + b_1'), ' 旁边是 *强调*'),
  paragraph(inline('[x](y)'), ' 不是链接，', inline('a < b > c'), ' 与 ', inline('p \\& q')),
  paragraph('`$` 紧挨着 ', inline('x^2')),
  paragraph('价格 $5，只有一个美元符号。'),
  // The syntax guide's example, typed into a note.
  paragraph('质能方程 ', inline('E = mc^2'), ' 行内展示。'),
  paragraph(display(String.raw`\int_0^1 x^2 \, dx = \frac{1}{3}`)),
];

// The welcome note's formulas, in order.
const WELCOME = [display('E = mc^2'), display(String.raw`\int_0^1 x^2 \, dx = \frac{1}{3}`), inline('a^2 + b^2 = c^2')];

const katexHtml = ({ tex, display: displayMode }) => katex.renderToString(tex, { displayMode, throwOnError: false });

// Every formula the engine marked under `root`, as its markup reads, with
// the length and a hash of it, so that a reading fits on a command line.
function formulaReading(root) {
  const hash = (s) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
    return h.toString(16);
  };
  const spans = [...document.querySelector(root).querySelectorAll('span.md-math')];
  return spans.map((s) => `${s.innerHTML.length}:${hash(s.innerHTML)}`).join(' ');
}

// Formulas KaTeX throws on past its parser (font nestings it has no metrics
// for), beside ordinary ones, a huge rule and one pushed over the text before
// it by negative space.
const FAILING = [String.raw`\texttt{\textbf{ls}}`, String.raw`\textit{\texttt{x}}`, String.raw`\textsf{\textbf{\textit{x}}}`];
const FAILING_NOTE = [
  '# 出错的公式',
  ...FAILING.map((tex) => `命令 $${tex}$ 之后的文字。`),
  '前文前文前文前文前文前文 $x\\kern{-6em}\\rule{8em}{1em}$ 后文。',
  '很大的 $\\rule{400em}{300em}$ 矩形。',
  '$$\nE = mc^2\n$$',
  '最后一段。',
].join('\n\n');

// What a page shows of them: the source of each formula marked as an error,
// whether every formula holds KaTeX's elements, whether the pushed rule can be
// seen (hit) over the text before its formula, the huge rule's size in ems and
// whether the last paragraph is there; `hit` only where the page scrolls to it
// (a deck shows one slide at a time).
function failureReading(root, withHit) {
  const scope = document.querySelector(root);
  const [pushed, huge] = scope.querySelectorAll('span.md-math .rule');
  let hit;
  if (withHit) {
    pushed.scrollIntoView({ block: 'center' });
    const r = pushed.getBoundingClientRect();
    hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === pushed;
  }
  return JSON.stringify({
    errors: [...scope.querySelectorAll('span.md-math .katex-error')].map((e) => e.textContent),
    typeset: [...scope.querySelectorAll('span.md-math')].every((s) => s.firstElementChild),
    hit,
    hugeEm: Math.round(Math.max(huge.offsetWidth, huge.offsetHeight) / parseFloat(getComputedStyle(huge).fontSize)),
    last: scope.textContent.includes('最后一段'),
  });
}

describe('formulas as typed', () => {
  let app;
  let dir;
  const open = async (file, count) => {
    const b = app.browser;
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [file] });
    // Typeset: a span holds KaTeX's elements (a formula or its error) instead of its source.
    const typeset = (n) => [...document.querySelectorAll('.preview span.md-math')].filter((s) => s.firstElementChild).length === n;
    await b.waitUntil(() => b.execute(typeset, count), {
      timeout: 10000,
      timeoutMsg: `${path.basename(file)}: its ${count} formulas were not typeset`,
    });
  };
  // Each formula of the preview against KaTeX's markup for its TeX, parsed
  // and written back by the same page.
  const checkPreview = async (formulas) => {
    const b = app.browser;
    const shown = await b.execute(() => [...document.querySelectorAll('.preview span.md-math')].map((s) => s.innerHTML));
    const direct = await b.execute(
      (htmls) =>
        htmls.map((h) => {
          const t = document.createElement('template');
          t.innerHTML = h;
          return t.innerHTML;
        }),
      formulas.map(katexHtml),
    );
    assert.equal(shown.length, formulas.length);
    shown.forEach((html, i) => assert.equal(html, direct[i], `formula ${i}: ${formulas[i].tex}`));
  };

  before(async () => {
    mkdirSync(shots, { recursive: true });
    app = await launch();
    dir = path.join(app.home.root, 'Documents', 'quillnest');
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
  });
  after(async () => {
    await app?.stop();
  });

  it('typesets every formula of the table as KaTeX renders its source, and exports the same', async () => {
    const b = app.browser;
    const note = path.join(dir, 'formulas.md');
    writeFileSync(note, `# 公式\n\n${TABLE.map((p) => p.source).join('\n\n')}\n`);
    const formulas = TABLE.flatMap((p) => p.formulas);
    await open(note, formulas.length);
    await checkPreview(formulas);
    // Around the formulas Markdown works as before; a lone dollar sign is text.
    const around = await b.execute(() => {
      const pane = document.querySelector('.preview');
      return {
        em: [...pane.querySelectorAll('em')].map((e) => e.textContent),
        code: [...pane.querySelectorAll('p code')].map((e) => e.textContent),
        links: pane.querySelectorAll('.md-block a').length,
        price: [...pane.querySelectorAll('p')].map((p) => p.textContent).find((t) => t.startsWith('价格')),
      };
    });
    assert.deepEqual(around, { em: ['强调'], code: ['$'], links: 0, price: '价格 $5，只有一个美元符号。' });
    await b.$('.preview-slot').saveScreenshot(path.join(shots, 'preview.png'));
    await b.executeAsync((done) => {
      const pane = document.querySelector('.preview');
      pane.scrollTop = pane.scrollHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => done()));
    });
    await b.$('.preview-slot').saveScreenshot(path.join(shots, 'preview-end.png'));

    const reading = await b.execute(formulaReading, '.preview');
    const page = await exportFromPopover(b, '网页');
    const deck = await exportFromPopover(b, '幻灯片');
    const failed = await viewExported(app.display, `(${formulaReading})('body')`, [
      [page, path.join(shots, 'page.png'), reading],
      [deck, path.join(shots, 'deck.png'), reading],
    ]);
    assert.equal(failed, null, failed ?? '');
  });

  it('keeps a formula KaTeX fails on to itself, caps its sizes and clips what it draws outside its box', async () => {
    const b = app.browser;
    const note = path.join(dir, 'failing.md');
    writeFileSync(note, `${FAILING_NOTE}\n`);
    await open(note, FAILING.length + 3);
    const reading = await b.execute(failureReading, '.preview', true);
    const want = { errors: FAILING, typeset: true, hit: false, hugeEm: 20, last: true };
    assert.deepEqual(JSON.parse(reading), want);
    await b.$('.preview-slot').saveScreenshot(path.join(shots, 'failing.png'));

    const page = await exportFromPopover(b, '网页');
    const deck = await exportFromPopover(b, '幻灯片');
    const failedPage = await viewExported(app.display, `(${failureReading})('body', true)`, [
      [page, path.join(shots, 'failing-page.png'), reading],
    ]);
    assert.equal(failedPage, null, failedPage ?? '');
    const failedDeck = await viewExported(app.display, `(${failureReading})('body', false)`, [
      [deck, path.join(shots, 'failing-deck.png'), JSON.stringify({ ...want, hit: undefined })],
    ]);
    assert.equal(failedDeck, null, failedDeck ?? '');
  });

  it('typesets the welcome note’s formulas as written', async () => {
    const welcome = path.join(dir, '你好，写作者.md');
    assert.ok(existsSync(welcome), 'the welcome note was written');
    await open(welcome, WELCOME.length);
    await checkPreview(WELCOME);
  });
});

// The live preview in the real window, on the real engine: block rendering
// with math, highlighted code and a workspace image, anchors, typing in the
// editor, and every preview style in both schemes (screenshots under
// build*/screenshots/preview-styles/).
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { gradientPng } from './fixtures/png.mjs';
import { invoke, launch, pressKeys, screenshotDir, typeText } from './harness.mjs';
import { pointTo } from './preview_styles.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Two frames later the page has painted what the last step changed.
const painted = (b) => b.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

// The catalogue's ids in its order ("classic" first).
const STYLES = ['classic', 'github', 'typora', 'notion', 'gdocs', 'wechat', 'glass', 'enterprise', 'brutal', 'magazine', 'paper',
  'gallery', 'luxury', 'handcraft', 'medical', 'healing', 'finance', 'education', 'developer', 'data', 'gaming', 'dining',
  'travel', 'charity', 'playful', 'greentech'];
const DESCS = ['原生排版', '工程标准', '松弛柔和', '暖灰块状', '公文气质', '中文当红', '深色科技感', '克制专业', '高对比硬派', 'Serif 排版',
  '温暖衬线', '极简留白', '金黑反差', '手绘虚线', '清洁安全', '有机柔和', '深蓝金色', '明快圆角', '深色代码风', '学术报告感', '霓虹赛博',
  '深棕复古', '天空蓝海', '温暖理性', '大圆角软阴影', '自然绿秩序感'];

// What the preview shows, as a person would check it.
const look = (b) =>
  b.execute(() => {
    const article = document.querySelector('.preview article.measure');
    const blocks = [...(article?.querySelectorAll('.md-block') ?? [])];
    return {
      classes: [...(article?.classList ?? [])].filter((c) => c === 'measure' || c.startsWith('pv-')).join(' '),
      blocks: blocks.length,
      texts: blocks.map((el) => el.textContent),
    };
  });

describe('the live preview', () => {
  let app;
  let note;
  before(async () => {
    app = await launch();
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(path.join(dir, 'images'), { recursive: true });
    writeFileSync(path.join(dir, 'images', 'pixel.png'), gradientPng());
    note = path.join(dir, 'tour.md');
    copyFileSync(path.join(here, 'fixtures', 'preview-tour.md'), note);
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await app.browser.waitUntil(async () => (await look(app.browser)).blocks >= 16, {
      timeout: 10000,
      timeoutMsg: 'the note did not reach the preview',
    });
  });
  after(async () => {
    await app?.stop();
  });

  it('renders the engine’s blocks with math, highlighted code and the workspace image', async () => {
    const b = app.browser;
    await b.waitUntil(() => b.execute(() => !!document.querySelector('.preview .katex') && !!document.querySelector('.preview img[src^="data:"]')), {
      timeout: 10000,
      timeoutMsg: 'math or the image did not appear',
    });
    const seen = await b.execute(() => {
      const pane = document.querySelector('.preview');
      const img = pane.querySelector('figure img');
      const keyword = pane.querySelector('pre .tok-keyword, pre .tok-storage');
      return {
        inline: pane.querySelectorAll('p .katex:not(.katex-display .katex)').length,
        display: pane.querySelectorAll('.katex-display').length,
        image: [img?.naturalWidth, img?.naturalHeight, img?.classList.contains('is-loading')],
        keywordColour: keyword ? getComputedStyle(keyword).color : null,
        codeColour: getComputedStyle(pane.querySelector('pre code')).color,
        footnotes: !!pane.querySelector('.footnotes li'),
        empty: !!document.querySelector('.preview-empty'),
      };
    });
    assert.equal(seen.inline, 1);
    assert.equal(seen.display, 1);
    assert.deepEqual(seen.image, [240, 120, false]);
    assert.ok(seen.keywordColour && seen.keywordColour !== seen.codeColour, 'code keywords have a colour of their own');
    assert.equal(seen.footnotes, true);
    assert.equal(seen.empty, false);
  });

  it('scrolls to a heading when an in-document link is clicked', async () => {
    const b = app.browser;
    // The pane at its end, the heading far above. Blocks off screen have an
    // estimated height until drawn, so the end is found in a few steps.
    for (let i = 0; i < 5; i++) {
      await b.execute(() => {
        const p = document.querySelector('.preview');
        p.scrollTop = p.scrollHeight;
      });
      await painted(b);
    }
    const link = await b.$('.preview a[href^="#%E4%BA%8C"]');
    assert.equal(
      await b.execute(() => {
        const h = [...document.querySelectorAll('.preview h2')].find((e) => e.textContent.startsWith('二级标题'));
        return h.getBoundingClientRect().bottom < document.querySelector('.preview').getBoundingClientRect().top;
      }),
      true,
    );
    await link.click();
    await b.waitUntil(
      () =>
        b.execute(() => {
          const pane = document.querySelector('.preview').getBoundingClientRect();
          const h = [...document.querySelectorAll('.preview h2')].find((e) => e.textContent.startsWith('二级标题'));
          const r = h.getBoundingClientRect();
          return r.top > pane.top && r.bottom < pane.bottom;
        }),
      { timeout: 3000, timeoutMsg: 'the heading did not come into view' },
    );
  });

  it('redraws only the block that typing changed, in the element it had', async () => {
    const b = app.browser;
    // Every drawn block and its drawing are marked; what survives keeps its mark.
    await b.execute(() =>
      document.querySelectorAll('.preview .md-block').forEach((el, i) => {
        el.dataset.mark = String(i);
        el.firstElementChild?.setAttribute('data-mark', String(i));
      }),
    );
    // The link above scrolled the editor along; the paragraph is near the top.
    await b.execute(() => (document.querySelector('.cm-scroller').scrollTop = 0));
    await painted(b);
    const line = await b.$('div.cm-line*=中文正文');
    await line.waitForDisplayed({ timeout: 5000 });
    await line.click();
    await pressKeys(app.display, 'End');
    await typeText(app.display, ' plus typed words');
    await b.waitUntil(async () => (await look(b)).texts.some((t) => t.includes('plus typed words')), {
      timeout: 5000,
      timeoutMsg: 'the typed words did not reach the preview',
    });
    const marks = await b.execute(() =>
      [...document.querySelectorAll('.preview .md-block')].map((el) => [el.dataset.mark ?? null, el.firstElementChild?.getAttribute('data-mark') ?? null]),
    );
    assert.deepEqual(
      marks.map(([el]) => el),
      marks.map((_, i) => String(i)),
      'every block keeps its element',
    );
    const redrawn = marks.flatMap(([, drawing], i) => (drawing === null ? [i] : []));
    assert.equal(redrawn.length, 1, `one block drawn anew: ${marks}`);
  });

  it('switches between all 26 styles in the picker, in both schemes', async () => {
    const b = app.browser;
    const out = path.join(screenshotDir, 'preview-styles');
    mkdirSync(out, { recursive: true });
    const sheets = () => b.execute(() => document.querySelectorAll('link[rel="stylesheet"][href*="preview-styles"]').length);
    assert.equal(await sheets(), 0, 'classic loads no style sheet');
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: 'cycle-view' });
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: 'cycle-view' });

    // A click into the preview calls the picker up; the pointer on its button opens the list.
    await b.$('.preview h1').click();
    const button = b.$('button[aria-label="预览格式"]');
    await button.waitForClickable({ timeout: 2000 });
    let groupsOpened = false;
    async function pick(i) {
      await pointTo(b, '.preview', 0.3, 0.6);
      await pointTo(b, '.style-picker .zone');
      await button.waitForClickable({ timeout: 2000 });
      await button.moveTo();
      const list = b.$('[role=listbox][aria-label="预览格式"]');
      await list.waitForExist({ timeout: 2000 });
      // The groups start closed; once opened they stay open (the state is stored).
      if (!groupsOpened) for (const label of ['文档', '视觉', '行业']) await b.$(`button.group*=${label}`).click();
      groupsOpened = true;
      await b.$(`button.pick[aria-label="${DESCS[i]}"]`).click();
      await b.keys('Escape');
      await list.waitForExist({ timeout: 2000, reverse: true });
    }

    const signatures = new Set();
    for (const scheme of ['light', 'dark']) {
      const now = await b.execute(() => document.documentElement.dataset.theme);
      if (now !== scheme) await invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: 'theme' });
      await b.waitUntil(() => b.execute((s) => document.documentElement.dataset.theme === s, scheme), { timeout: 2000 });
      for (let i = 0; i < STYLES.length; i++) {
        await pick(i);
        // The style is on the article; the sheet may still be on its way the first time.
        await b.waitUntil(
          () =>
            b.execute(
              (id) =>
                document.querySelector('.preview article')?.classList.contains(`pv-${id}`) &&
                (id === 'classic' || [...document.styleSheets].some((s) => s.href?.includes('preview-styles'))),
              STYLES[i],
            ),
          { timeout: 3000 },
        );
        await painted(b);
        const shape = await b.execute(() => {
          const a = document.querySelector('.preview article.measure');
          const cs = getComputedStyle(a);
          const h1 = getComputedStyle(a.querySelector('h1'));
          const h2 = getComputedStyle(a.querySelector('h2'));
          return {
            sig: [cs.backgroundColor, cs.fontFamily, cs.fontSize, cs.lineHeight, h1.fontSize, h1.color, h2.borderBottomStyle, h2.color].join('|'),
            overflow: a.scrollWidth - a.clientWidth,
          };
        });
        assert.ok(shape.overflow <= 1, `${STYLES[i]} overflows its article by ${shape.overflow}px`);
        signatures.add(`${scheme}:${shape.sig}`);
        const pane = b.$('.preview-slot');
        await b.execute(() => (document.querySelector('.preview').scrollTop = 0));
        await painted(b);
        await pane.saveScreenshot(path.join(out, `${STYLES[i]}-${scheme}-top.png`));
        await b.execute(() => {
          const p = document.querySelector('.preview');
          p.scrollTop = p.scrollHeight;
        });
        await painted(b);
        await pane.saveScreenshot(path.join(out, `${STYLES[i]}-${scheme}-end.png`));
      }
    }
    assert.equal(signatures.size, 52, 'every style looks different from the others in each scheme');
    assert.equal(await sheets(), 1, 'the style sheet is loaded once');
  });

  it('code below a long note’s first screen arrives highlighted in place, its blocks kept', async () => {
    const b = app.browser;
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    const snippets = [
      ['python', 'def f(x):\n    return [y for y in x if y]\n'],
      ['js', 'const a = async ({ id }) => await go(id);\n'],
      ['cpp', 'int main() { return f<int>(1); }\n'],
    ];
    let text = '# Code all the way down\n\n';
    for (let i = 0; i < 300; i++) text += `Block ${i}:\n\n\`\`\`${snippets[i % 3][0]}\n${snippets[i % 3][1]}\`\`\`\n\n`;
    const note = path.join(dir, 'long-code.md');
    writeFileSync(note, text);
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    const shown = () =>
      b.execute(() => {
        const blocks = [...document.querySelectorAll('.preview .md-block')];
        const code = blocks.filter((el) => el.querySelector('pre'));
        return {
          ids: blocks.map((el) => `${el.dataset.blockId}@${el.dataset.line}`),
          code: code.length,
          highlighted: code.filter((el) => el.querySelector('pre .tok-keyword, pre .tok-storage')).length,
        };
      });
    await b.waitUntil(async () => (await shown()).ids.length === 601, { timeout: 30000, timeoutMsg: 'the long note did not reach the preview' });
    const first = await shown();
    await b.waitUntil(async () => (await shown()).highlighted === 300, {
      timeout: 30000,
      timeoutMsg: 'the code further down never came highlighted',
    });
    const last = await shown();
    assert.equal(last.code, 300);
    assert.deepEqual(last.ids, first.ids, 'the blocks keep their ids and lines');
  });
});

// A note of 13,000 blocks: every keystroke costs the page the same as in a
// short one, so the preview must still land on the right block everywhere.
describe('the live preview of a long note', () => {
  const BLOCKS = 13000;
  let app;
  before(async () => {
    app = await launch();
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    const parts = ['Title line of the note'];
    for (let i = 1; i < BLOCKS; i++) parts.push(i % 50 === 0 ? `## Section ${i}` : `Paragraph ${i} here.`);
    const note = path.join(dir, 'long.md');
    writeFileSync(note, parts.join('\n\n') + '\n');
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await app.browser.waitUntil(() => app.browser.execute((n) => document.querySelectorAll('.preview .md-block').length === n, BLOCKS), {
      timeout: 60000,
      timeoutMsg: 'the long note did not reach the preview',
    });
  });
  after(async () => {
    await app?.stop();
  });

  // Marks every block's drawing; answers the text of the blocks drawn anew
  // after `act`, once `until` holds.
  async function redrawnBy(act, until) {
    const b = app.browser;
    await b.execute(() => document.querySelectorAll('.preview .md-block > *').forEach((el) => (el.dataset.mark = '1')));
    await act();
    await b.waitUntil(() => b.execute(until), { timeout: 30000, timeoutMsg: 'the preview did not show the edit' });
    await painted(b);
    return b.execute(() => [...document.querySelectorAll('.preview .md-block > :first-child:not([data-mark])')].map((el) => el.parentElement.textContent.trim()));
  }

  const activeBlock = () =>
    app.browser.execute(() => {
      const pane = document.querySelector('.preview').getBoundingClientRect();
      const el = document.querySelector('.preview .md-block.active');
      const r = el?.getBoundingClientRect();
      return el && { line: Number(el.dataset.line), text: el.textContent.trim(), inView: r.top >= pane.top && r.bottom <= pane.bottom, bar: getComputedStyle(el).boxShadow };
    });

  const cursorLine = () => app.browser.execute(() => Number(document.querySelector('.statusbar .cursor').textContent.split(':')[0]));

  it('typing mid-note redraws exactly the changed block, which stays the active one in view', async () => {
    const b = app.browser;
    const target = await b.execute(() => {
      const el = [...document.querySelectorAll('.preview .md-block')].find((e) => e.textContent.trim().startsWith('Paragraph 6501 '));
      el.scrollIntoView({ block: 'center' });
      return Number(el.dataset.line);
    });
    await painted(b);
    await b.execute(() => [...document.querySelectorAll('.preview .md-block')].find((e) => e.textContent.trim().startsWith('Paragraph 6501 ')).firstElementChild.click());
    await b.waitUntil(async () => (await cursorLine()) === target, { timeout: 5000, timeoutMsg: 'a click did not move the editor to the block' });
    // The editor's cursor jumped to the start of the block's line; the keys go to the editor.
    await b.execute(() => document.querySelector('.cm-content').focus());
    const redrawn = await redrawnBy(
      () => typeText(app.display, 'Typed here. '),
      () => document.querySelector('.preview .md-block.active')?.textContent.trim() === 'Typed here. Paragraph 6501 here.',
    );
    assert.deepEqual(redrawn, ['Typed here. Paragraph 6501 here.']);
    const active = await activeBlock();
    assert.equal(active.line, target);
    assert.equal(active.inView, true, 'the edited block is still in view');
    assert.notEqual(active.bar, 'none', 'the active block draws its bar');
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'preview-long-note-typing.png'));
  });

  it('typing at the very start redraws only the first block', async () => {
    const redrawn = await redrawnBy(
      async () => {
        await pressKeys(app.display, 'ctrl+Home');
        await typeText(app.display, 'New ');
      },
      () => document.querySelector('.preview .md-block')?.textContent.trim() === 'New Title line of the note',
    );
    assert.deepEqual(redrawn, ['New Title line of the note']);
    assert.equal((await activeBlock()).line, 1);
  });

  it('goto by a click, then scroll sync, land on the right block', async () => {
    const b = app.browser;
    const picked = await b.execute(() => {
      const el = [...document.querySelectorAll('.preview .md-block')].find((e) => e.textContent.trim() === 'Section 9000');
      el.scrollIntoView({ block: 'start' });
      return Number(el.dataset.line);
    });
    await painted(b);
    await b.execute(() => [...document.querySelectorAll('.preview .md-block')].find((e) => e.textContent.trim() === 'Section 9000').firstElementChild.click());
    await b.waitUntil(async () => (await cursorLine()) === picked, { timeout: 5000, timeoutMsg: 'the click did not move the editor' });
    await b.waitUntil(async () => (await activeBlock())?.line === picked && (await activeBlock()).inView, {
      timeout: 5000,
      timeoutMsg: 'the clicked block is not the active one in view',
    });
    // Scrolling the preview to another block scrolls the editor to its line
    // (once the pane's own centring is over: its scrolls are not the user's).
    // Blocks drawn for the first time take their real height and move what
    // sits at the middle, so the pane is scrolled there twice, as a person
    // homes in on a place; the block at the middle once the pane is still.
    for (let i = 0; i < 2; i++) {
      await sleep(600);
      await b.execute(() => {
        const el = [...document.querySelectorAll('.preview .md-block')].find((e) => e.textContent.trim().startsWith('Paragraph 4001 '));
        const pane = document.querySelector('.preview');
        pane.scrollTop += el.getBoundingClientRect().top - pane.getBoundingClientRect().top - pane.clientHeight / 2 + 4;
      });
    }
    await sleep(600);
    const middle = await b.execute(() => {
      const pane = document.querySelector('.preview').getBoundingClientRect();
      return document.elementFromPoint(pane.left + pane.width / 2, pane.top + pane.height / 2)?.closest('.md-block')?.textContent.trim();
    });
    assert.match(middle, /^Paragraph 4001 /);
    // (Lines too short to wrap: the editor finds a line it has not drawn yet
    // where it estimates it, exactly only for lines of one row.)
    await b.waitUntil(
      () =>
        b.execute(() =>
          [...document.querySelectorAll('.cm-line')].some((l) => Math.abs(Number(/^Paragraph (\d+) /.exec(l.textContent)?.[1]) - 4001) <= 2),
        ),
      { timeout: 8000, timeoutMsg: 'the editor did not scroll along to the block at the middle' },
    );
  });

  it('hidden in editor mode the preview is out of the layout, and shown again it has the current text', async () => {
    const b = app.browser;
    const emitMenu = (id) => invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: id });
    await emitMenu('cycle-view'); // split → editor
    await b.waitUntil(() => b.execute(() => getComputedStyle(document.querySelector('.preview-shell')).display === 'none'), {
      timeout: 3000,
      timeoutMsg: 'the hidden preview is still laid out',
    });
    await pressKeys(app.display, 'ctrl+Home');
    await pressKeys(app.display, 'End');
    await typeText(app.display, ' while hidden');
    await emitMenu('cycle-view'); // editor → preview
    await emitMenu('cycle-view'); // preview → split
    await b.waitUntil(() => b.execute(() => document.querySelector('.preview .md-block')?.textContent.trim() === 'New Title line of the note while hidden'), {
      timeout: 30000,
      timeoutMsg: 'the shown preview does not have the text typed while it was hidden',
    });
    assert.equal((await activeBlock()).line, 1);
  });
});

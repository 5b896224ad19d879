import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { focusEditorEnd, invoke, launch, pageOrigin, pressKeys, screenshotDir, typeText, xdotool } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function shot(b, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await b.saveScreenshot(path.join(screenshotDir, name));
}

// The page's state as a person sees it.
const look = (b) =>
  b.execute(() => ({
    theme: document.documentElement.dataset.theme,
    zen: document.querySelector('.app')?.classList.contains('zen'),
    sizePopover: !!document.querySelector('.text-size'),
    guide: !!document.querySelector('[role=dialog][aria-label="语法指引"]'),
    banner: document.querySelector('.error-banner')?.textContent ?? null,
    bannerTitle: document.querySelector('.error-banner')?.getAttribute('title') ?? null,
  }));

describe('the frame', () => {
  let app;
  before(async () => {
    app = await launch();
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the panes, the status bar and its dock', async () => {
    const b = app.browser;
    // The dock's letters come once the first screen is drawn.
    await b.waitUntil(() => b.execute(() => document.querySelector('.dock .size-button')?.textContent.trim() === 'Aa'), {
      timeout: 5000,
      timeoutMsg: 'the dock has no letters',
    });
    const layout = await b.execute(() => {
      const box = (s) => document.querySelector(s)?.getBoundingClientRect().toJSON() ?? null;
      const font = getComputedStyle(document.body).fontFamily;
      return {
        statusbar: box('.statusbar'),
        editor: box('.editor-slot'),
        preview: box('.preview-slot'),
        dock: [...document.querySelectorAll('.dock button')].map((e) => [e.title, e.textContent.trim()]),
        cursor: document.querySelector('.statusbar .cursor')?.textContent,
        font,
        readingSheet: !!document.querySelector('link[data-reading-font]'),
        height: innerHeight,
      };
    });
    assert.equal(layout.statusbar.height, 42);
    assert.equal(layout.statusbar.bottom, layout.height);
    assert.ok(layout.editor.width > 200 && Math.abs(layout.editor.width - layout.preview.width) <= 1, JSON.stringify(layout));
    assert.deepEqual(layout.dock, [
      ['亮 / 暗', ''],
      ['阅读字体（编辑与预览同步）', '文'],
      ['编辑区字号', 'Aa'],
      ['专注模式', ''],
    ]);
    assert.equal(layout.cursor, '1:1');
    assert.match(layout.font, /Noto Sans CJK SC/);
    assert.equal(layout.readingSheet, false, 'the default reading font needs no outside stylesheet');
    await b.$('.statusbar').moveTo();
    await sleep(300);
    await shot(b, 'frame-light.png');
  });

  it('closes a popover with Escape, and leaves zen with Escape before anything else', async () => {
    const b = app.browser;
    await b.$('.statusbar').moveTo();
    await b.$('button[title="编辑区字号"]').click();
    assert.equal((await look(b)).sizePopover, true);
    await shot(b, 'text-size-popover.png');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await look(b)).sizePopover, { timeout: 3000 });

    // Zen through the menu's accelerator, real keys through GTK.
    await b.$('.statusbar').moveTo();
    await b.$('button[title="编辑区字号"]').click();
    await pressKeys(app.display, 'ctrl+shift+f');
    await b.waitUntil(async () => (await look(b)).zen, { timeout: 3000 });
    const bar = await b.execute(() => document.querySelector('.statusbar').getBoundingClientRect().top);
    assert.ok(bar >= (await b.execute(() => innerHeight)), 'the status bar slid out');
    await sleep(350);
    await shot(b, 'zen.png');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await look(b)).zen, { timeout: 3000 });
    assert.equal((await look(b)).sizePopover, true, 'the first Escape only left zen');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await look(b)).sizePopover, { timeout: 3000 });
  });

  it('opens the syntax guide from settings, goes to its last section and closes it with Escape', async () => {
    const b = app.browser;
    await b.$('button[title="系统设置"]').click();
    await b.$('button=语法').click();
    await b.waitUntil(async () => (await look(b)).guide, { timeout: 3000 });
    const navs = await b.$$('.guide .nav');
    assert.equal(navs.length, 8);
    await shot(b, 'syntax-guide.png');
    await navs[7].click();
    await b.waitUntil(
      () =>
        b.execute(() => {
          const body = document.querySelector('.guide .body');
          return Math.abs(body.scrollTop - (body.scrollHeight - body.clientHeight)) < 2;
        }),
      { timeout: 3000, timeoutMsg: 'the guide did not scroll to its end' },
    );
    await shot(b, 'syntax-guide-keys.png');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await look(b)).guide, { timeout: 3000 });
  });

  it('shows a rejected command in a one-line banner, the whole text as its tooltip', async () => {
    const b = app.browser;
    const missing = path.join(app.home.root, 'Documents', '不存在的笔记', '很长的文件名'.repeat(12) + '.md');
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [missing] });
    await b.waitUntil(async () => (await look(b)).banner !== null, { timeout: 5000 });
    const { banner, bannerTitle } = await look(b);
    assert.equal(banner, '文件读取失败: No such file or directory (os error 2)');
    assert.equal(bannerTitle, banner);
    const oneLine = await b.execute(() => {
      const e = document.querySelector('.error-banner');
      return e.getBoundingClientRect().height < 40 && getComputedStyle(e).whiteSpace === 'nowrap';
    });
    assert.ok(oneLine);
    await shot(b, 'error-banner.png');
  });

  it('opens a dropped note into the status bar and offers its export', async () => {
    const b = app.browser;
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    const note = path.join(dir, '周记.md');
    writeFileSync(note, '# 周记\n');
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await b.waitUntil(async () => (await look(b)).banner === null, { timeout: 5000, timeoutMsg: 'the banner stayed' });
    assert.equal(await b.execute(() => document.querySelector('.statusbar .file-name')?.textContent), '周记.md');
    await pressKeys(app.display, 'ctrl+e');
    const popover = b.$('[role=dialog][aria-label="导出"]');
    await popover.waitForExist({ timeout: 3000 });
    assert.match(await b.execute(() => document.querySelector('[role=dialog][aria-label="导出"]').textContent), /导出「周记\.md」[\s\S]*存放位置[\s\S]*quillnest\/exports/);
    await shot(b, 'export-popover.png');
    await b.$('button=导出').click();
    await b.waitUntil(() => b.execute(() => document.querySelector('.toast')?.textContent.includes('/exports/周记.html')), {
      timeout: 10000,
      timeoutMsg: 'no toast with the exported file',
    });
    assert.equal(await popover.isExisting(), false);
  });

  it('counts the characters of the note as it is typed', async () => {
    const b = app.browser;
    const chars = () => b.execute(() => document.querySelector('.statusbar .chars')?.textContent);
    assert.equal(await chars(), '5 字');
    await b.execute(() => {
      const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
      view.dispatch({ selection: { anchor: view.state.doc.length } });
      view.focus();
    });
    await typeText(app.display, 'abc');
    await b.waitUntil(async () => (await chars()) === '8 字', { timeout: 3000, timeoutMsg: 'the count did not follow the typing' });
    await pressKeys(app.display, 'BackSpace');
    await b.waitUntil(async () => (await chars()) === '7 字', { timeout: 3000, timeoutMsg: 'the count did not follow a deletion' });
  });

  it('steps the chrome back at once when typing starts, and brings it back after the pause', async () => {
    const b = app.browser;
    const sideOpacity = () => b.execute(() => getComputedStyle(document.querySelector('.side.fade')).opacity);
    // The pointer rests over the side bar, so that only the typing fades it.
    const origin = await pageOrigin(app);
    const side = await b.execute(() => {
      const r = document.querySelector('.side.fade').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await xdotool(app.display, ['mousemove', '--sync', String(Math.round(origin.x + side.x)), String(Math.round(origin.y + side.y))]);
    await b.waitUntil(async () => (await sideOpacity()) === '1', { timeout: 5000, timeoutMsg: 'the side bar did not come back after the last typing' });
    await b.execute(() => document.querySelector('.editor-pane .cm-content').cmTile.root.view.focus());
    await typeText(app.display, 'q');
    // In the first frame drawn with the typing on, the side bar is already faded.
    const first = await b.executeAsync((done) => {
      const wait = () =>
        document.querySelector('.app.typing')
          ? requestAnimationFrame(() => done(getComputedStyle(document.querySelector('.side.fade')).opacity))
          : requestAnimationFrame(wait);
      wait();
    });
    assert.equal(first, '0.15');
    await b.waitUntil(async () => (await sideOpacity()) === '1', { timeout: 5000, timeoutMsg: 'the side bar did not come back after the pause' });
    await pressKeys(app.display, 'BackSpace');
  });

  it('shows whole tab names while the strip has room, each with its name as tooltip', async () => {
    const b = app.browser;
    const tabs = await b.execute(() =>
      [...document.querySelectorAll('.tab')].map((t) => {
        const name = t.querySelector('.name');
        return { title: t.title, text: name.textContent, cut: name.scrollWidth > name.clientWidth };
      }),
    );
    assert.deepEqual(tabs, [
      { title: '你好，写作者.md', text: '你好，写作者.md', cut: false },
      { title: '周记.md', text: '周记.md', cut: false },
    ]);
    await shot(b, 'tab-strip.png');
  });

  it('cycles the reading fonts, with the outside stylesheet only for the one that needs it', async () => {
    const b = app.browser;
    const seen = [];
    for (let i = 0; i < 5; i++) {
      await b.$('.statusbar').moveTo();
      await b.$('button[title="阅读字体（编辑与预览同步）"]').click();
      seen.push(
        await b.execute(() => {
          const link = document.querySelector('link[data-reading-font]');
          return {
            toast: document.querySelector('.toast')?.textContent,
            stack: document.documentElement.style.getPropertyValue('--font-reading'),
            sheet: link ? !link.disabled : false,
          };
        }),
      );
      if (i === 1) await shot(b, 'reading-font-toast.png');
    }
    assert.deepEqual(
      seen.map((s) => [s.toast, s.sheet]),
      [
        ['宋体 · 衬线', false],
        ['霞鹜文楷 · 开源', true],
        ['楷体 · 手写', false],
        ['圆体 · 亲和', false],
        ['苹方黑体 · 无衬线', false],
      ],
    );
    assert.match(seen[2].stack, /"AR PL UKai CN", serif$/);
  });

  // A toast that holds a path or an error shows all of it: every line of
  // its text inside its box and inside the window, for the toast's time.
  it('shows a long toast whole, wrapped within the window, then lets it go', async () => {
    const b = app.browser;
    const toast = () =>
      b.execute(() => {
        const el = document.querySelector('.toast');
        if (!el) return null;
        const box = el.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(el);
        const lines = [...range.getClientRects()];
        const inside = (r, o) => r.left >= o.left - 0.5 && r.right <= o.right + 0.5 && r.top >= o.top - 0.5 && r.bottom <= o.bottom + 0.5;
        const window = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
        return {
          text: el.textContent,
          whole: lines.every((r) => inside(r, box)) && el.scrollWidth <= el.clientWidth && inside(box, window),
          lines: new Set(lines.map((r) => Math.round(r.top))).size,
          width: Math.round(box.width),
        };
      });
    const dir = path.join(app.home.root, 'Documents', 'quillnest');
    const long = path.join(dir, '一份名字很长很长的季度工作总结与下个季度的计划安排草稿.md');
    writeFileSync(long, '# 总结\n');
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [long] });
    await b.waitUntil(() => b.execute(() => document.querySelector('.statusbar .file-name')?.textContent.startsWith('一份名字')), { timeout: 5000 });
    await pressKeys(app.display, 'ctrl+e');
    await b.$('[role=dialog][aria-label="导出"]').$('button=导出').click();
    let shown = null;
    await b.waitUntil(async () => (shown = await toast())?.text.startsWith('已导出：'), { timeout: 10000, timeoutMsg: 'no export toast' });
    const appeared = Date.now();
    await shot(b, 'toast-export.png');
    shown = await toast();
    assert.match(shown.text, /^已导出：.*\/exports\/一份名字很长很长的季度工作总结与下个季度的计划安排草稿\.html · \d+ KB$/);
    assert.ok(shown.whole && shown.lines > 1 && shown.width <= 520, `the toast is cut off: ${JSON.stringify(shown)}`);
    await b.waitUntil(async () => (await toast()) === null, { timeout: 3000, timeoutMsg: 'the toast stayed' });
    assert.ok(Date.now() - appeared >= 900, 'the toast went before its time');

    await b.$('button[title="系统设置"]').click();
    await b.$('.settings .foot').$('button=检查更新').click();
    await b.waitUntil(async () => (shown = await toast())?.text.startsWith('检查更新'), { timeout: 15000, timeoutMsg: 'no toast from the update check' });
    await shot(b, 'toast-update-check.png');
    shown = await toast();
    assert.ok(shown.whole, `the toast is cut off: ${JSON.stringify(shown)}`);
    await b.$('.statusbar').click();
  });

  it('closes the about dialog with Escape after a click in its terms, and the export popover after a click in it', async () => {
    const b = app.browser;
    await b.$('button[title="系统设置"]').click();
    await b.$('.settings .foot').$('button=关于').click();
    await b.$('[aria-label="关于 QuillNest"]').waitForDisplayed({ timeout: 5000 });
    await b.$('button=用户协议及隐私声明').click();
    const frame = b.$('iframe[title="用户协议及隐私声明"]');
    await frame.waitForDisplayed({ timeout: 5000 });
    await b.waitUntil(() => b.execute(() => document.querySelector('iframe[title="用户协议及隐私声明"]').contentDocument?.readyState === 'complete'), {
      timeout: 5000,
    });
    await frame.click();
    assert.equal(await b.execute(() => document.activeElement?.tagName), 'IFRAME', 'the click went into the terms');
    await shot(b, 'about-terms.png');
    await pressKeys(app.display, 'Escape');
    await b.waitUntil(async () => !(await b.$('[aria-label="关于 QuillNest"]').isExisting()), { timeout: 3000, timeoutMsg: 'Escape left the about dialog open' });

    await pressKeys(app.display, 'ctrl+e');
    const popover = b.$('[role=dialog][aria-label="导出"]');
    await popover.waitForExist({ timeout: 3000 });
    await popover.$('button*=网页').click();
    assert.equal(await b.execute(() => document.activeElement?.closest('.export.popover') !== null), true, 'the focus is in the popover');
    await pressKeys(app.display, 'Escape');
    await popover.waitForExist({ timeout: 3000, reverse: true, timeoutMsg: 'Escape left the export popover open' });
  });

  it('toggles the scheme and stores the choice', async () => {
    const b = app.browser;
    await b.$('.statusbar').moveTo();
    await b.$('button[title="亮 / 暗"]').click();
    await b.waitUntil(async () => (await look(b)).theme === 'dark', { timeout: 3000 });
    assert.equal(await b.execute(() => localStorage.getItem('quillnest-schemePref')), '"dark"');
    await b.$('.statusbar').moveTo();
    await sleep(300);
    await shot(b, 'frame-dark.png');
  });

  it('shows the empty preview’s two lines once the note is emptied', async () => {
    const b = app.browser;
    assert.equal(await b.execute(() => document.querySelector('.preview-empty')), null);
    await focusEditorEnd(b);
    await pressKeys(app.display, 'ctrl+a', 'Delete');
    await b.$('.preview-empty').waitForExist({ timeout: 5000, timeoutMsg: 'the emptied note left no empty state' });
    const lines = await b.execute(() => [...document.querySelectorAll('.preview-empty p')].map((p) => p.textContent));
    assert.deepEqual(lines, ['Write deep. Look good.', '沉笔，生光']);
  });
});

describe('the scheme in system mode', () => {
  it('follows a dark system, and a toggle leaves system mode for light', async () => {
    const app = await launch({ env: { GTK_THEME: 'Adwaita:dark' } });
    try {
      const b = app.browser;
      await b.$('.statusbar').waitForExist({ timeout: 10000 });
      await b.execute(() => localStorage.setItem('quillnest-schemePref', '"system"'));
      await b.refresh();
      await b.$('.statusbar').waitForExist({ timeout: 10000 });
      assert.equal(await b.execute(() => matchMedia('(prefers-color-scheme: dark)').matches), true);
      assert.equal((await look(b)).theme, 'dark');
      await b.$('.statusbar').moveTo();
      await b.$('button[title="亮 / 暗"]').click();
      await b.waitUntil(async () => (await look(b)).theme === 'light', { timeout: 3000 });
      assert.equal(await b.execute(() => localStorage.getItem('quillnest-schemePref')), '"light"');
    } finally {
      await app.stop();
    }
  });
});

import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeOnline } from './fake_online.mjs';
import { launch, sandboxHome, screenshotDir } from './harness.mjs';

// The page once its last change has been drawn.
async function screenshot(app, name) {
  await sleep(500);
  await app.browser.saveScreenshot(path.join(screenshotDir, name));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const BADGE = 'button=新版本 0.4.0';
const STATS_SWITCH = 'button[aria-label="开启 / 关闭匿名统计"]';

async function until(what, check, ms = 15000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Destroys the main window as the page does once its work is done; resolves
// to the milliseconds until the program has ended, and its exit code.
async function closeAndTime(app) {
  const ended = new Promise((resolve) => app.program.once('exit', (code) => resolve({ code, at: Date.now() })));
  const start = Date.now();
  try {
    await app.browser.execute(() => {
      setTimeout(() => window.__QUILLNEST__.window.destroy(), 20);
    });
  } catch (e) {
    // On a loaded machine the window can be gone before the driver's answer
    // is back: the program's exit is what counts.
    const exited = await Promise.race([ended.then(() => true), sleep(10000).then(() => false)]);
    if (!exited) throw e;
  }
  const { code, at } = await ended;
  return { ms: at - start, code };
}

async function openTerms(b, screenshot) {
  await b.$('button[title="系统设置"]').click();
  await b.$('.settings .foot').$('button=关于').click();
  await b.$('[aria-label="关于 QuillNest"]').waitForDisplayed();
  await until('the version', async () => (await b.$('.about .version').getText()) === 'v0.3.9');
  if (screenshot) await screenshot();
  await b.$('button=用户协议及隐私声明').click();
  await b.$(STATS_SWITCH).waitForDisplayed();
}

describe('update check and usage statistics against a fake server', () => {
  let online;

  before(async () => {
    online = await startFakeOnline({
      manifest: { version: '0.4.0', url: 'https://dl.example/0.4.0', notes: '更快的预览' },
    });
    mkdirSync(screenshotDir, { recursive: true });
  });
  after(() => online?.close());

  it('shows a newer release in the status bar until "×"; statistics switched off mid-run stop at once', async () => {
    online.requests.length = 0;
    const app = await launch({ env: online.env });
    const b = app.browser;
    try {
      const badge = b.$(BADGE);
      await badge.waitForDisplayed({ timeout: 15000 });
      assert.equal(await b.$('.badge').getAttribute('title'), '发现新版本 0.4.0：更快的预览');
      const check = online.requests.find((r) => r.url === '/latest.json');
      assert.equal(check.headers['user-agent'], 'QuillNest-update-check');
      // The status bar's parts fade while the pointer is over the writing area.
      await b.$('footer.statusbar').moveTo();
      await screenshot(app, 'online-update-badge.png');
      await b.$('button[title="暂不提醒"]').click();
      await until('the badge to go', async () => !(await badge.isExisting()));

      // On by default: the launch event went out, with the running version.
      const [launchEvent] = await until('the launch event', async () => online.telemetry().length > 0 && online.telemetry());
      assert.equal(launchEvent.event, 'launch');
      assert.equal(launchEvent.version, '0.3.9');
      assert.match(launchEvent.anonId, /^[0-9a-f]{64}$/);

      await openTerms(b, () => screenshot(app, 'online-about.png'));
      assert.equal(await b.$(STATS_SWITCH).getAttribute('aria-checked'), 'true');
      assert.equal(await b.$('iframe[title="用户协议及隐私声明"]').isDisplayed(), true);
      await screenshot(app, 'online-about-terms.png');
      await b.$(STATS_SWITCH).click();
      assert.equal(await b.$(STATS_SWITCH).getAttribute('aria-checked'), 'false');
      assert.equal(await b.execute(() => localStorage.getItem('quillnest-anon-stats')), '0');

      const before = online.telemetry().length;
      const { code } = await closeAndTime(app);
      assert.equal(code, 0);
      await sleep(300);
      assert.equal(online.telemetry().length, before, 'no close event once switched off');
    } finally {
      await app.stop();
    }
  });

  it('with statistics off from the start, nothing reaches the telemetry server during the run or at exit', async () => {
    const home = sandboxHome();
    try {
      // A first run (not pointed at the server) switches them off.
      let app = await launch({ home });
      try {
        await app.browser.execute(() => localStorage.setItem('quillnest-anon-stats', '0'));
        await closeAndTime(app);
      } finally {
        await app.stop();
      }

      online.requests.length = 0;
      app = await launch({ home, env: online.env });
      try {
        const b = app.browser;
        await b.$(BADGE).waitForDisplayed({ timeout: 15000 });
        // The about dialog's manual check, once the server offers the running version.
        online.setManifest({ version: '0.3.9' });
        await openTerms(b, async () => {
          await b.$('.about').$('button=检查更新').click();
          const toast = () => b.execute(() => document.querySelector('.toast')?.textContent ?? '');
          await until('the toast', async () => (await toast()) === '已是最新版本');
          assert.equal(await b.$(BADGE).isExisting(), false);
        });
        // Switching them on during the run starts nothing before the next start.
        assert.equal(await b.$(STATS_SWITCH).getAttribute('aria-checked'), 'false');
        await b.$(STATS_SWITCH).click();
        assert.equal(await b.$(STATS_SWITCH).getAttribute('aria-checked'), 'true');
        const { code } = await closeAndTime(app);
        assert.equal(code, 0);
        await sleep(300);
        assert.deepEqual(online.telemetry(), []);
      } finally {
        await app.stop();
      }
    } finally {
      rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    }
  });

  it('posts the close event at exit and ends within about 3 s when the server hangs', async () => {
    online.requests.length = 0;
    online.setTelemetryHangs(true);
    const app = await launch({ env: online.env });
    try {
      await until('the launch event', async () => online.telemetry().length > 0);
      const { ms, code } = await closeAndTime(app);
      assert.equal(code, 0);
      const events = online.telemetry().map((e) => e.event);
      assert.deepEqual(events, ['launch', 'close']);
      assert.ok(ms >= 2500 && ms < 6000, `ended after ${ms} ms`);
    } finally {
      online.setTelemetryHangs(false);
      await app.stop();
    }
  });
});

describe('a build that names no update server', () => {
  it('says so on the manual check, and the check at start shows nothing', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    const app = await launch({ env: { QUILLNEST_TEST_UPDATE_ORIGIN: '' } });
    const b = app.browser;
    const toast = () => b.execute(() => document.querySelector('.toast')?.textContent ?? '');
    try {
      await b.$('.editor-pane .cm-content').waitForExist({ timeout: 15000 });
      for (let i = 0; i < 20; i++, await sleep(100)) assert.equal(await toast(), '', 'no toast from the check at start');
      assert.equal(await b.$(BADGE).isExisting(), false);
      await openTerms(b, async () => {
        await b.$('.about').$('button=检查更新').click();
        await until('the toast', async () => (await toast()) === '检查更新失败：此版本未配置更新服务');
        await screenshot(app, 'online-no-update-service.png');
      });
    } finally {
      await app.stop();
    }
  });
});

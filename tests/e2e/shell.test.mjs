import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { invoke, launch, sandboxHome, screenshotDir, screenshotScreen } from './harness.mjs';

describe('the main window', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the application page', async () => {
    const b = app.browser;
    assert.equal(await b.getUrl(), 'app://localhost/index.html');
    await b.waitUntil(async () => (await b.execute(() => document.querySelector('#app')?.textContent || '')) !== '', {
      timeout: 10000,
    });
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'main-page.png'));
    await screenshotScreen(app.display, path.join(screenshotDir, 'main-window.png'));
  });

  it('keeps the page’s console in the launch log, with no error from the start', async () => {
    const b = app.browser;
    await b.execute(() => console.log('console reaches the log'));
    await b.waitUntil(() => readFileSync(app.programLog, 'utf8').includes('CONSOLE LOG console reaches the log'), {
      timeout: 3000,
    });
    const errors = readFileSync(app.programLog, 'utf8')
      .split('\n')
      .filter((l) => /CONSOLE (JS )?(ERROR|WARN)/.test(l));
    assert.deepEqual(errors, []);
  });

  it('answers through the bridge with the exact texts', async () => {
    const b = app.browser;
    assert.deepEqual(await invoke(b, 'plugin:app|version'), { ok: true, value: '0.3.9' });
    assert.deepEqual(await invoke(b, 'ai_capabilities'), { ok: true, value: true });
    assert.deepEqual(await invoke(b, 'no_such_command'), { ok: false, text: 'Command no_such_command not found' });
    assert.deepEqual(await invoke(b, 'plugin:window|set_title', { title: 'x' }), {
      ok: false,
      text: 'Command plugin:window|set_title not allowed by ACL',
    });
  });

  it('hands the extension\'s functions to the bridge alone: the page asks for a collection through it', async () => {
    const b = app.browser;
    const seen = await b.execute(() => {
      const before = typeof window.__quillnestCollect;
      window.__QUILLNEST__.memory.release();
      return { before, stage: typeof window.__quillnestStage, release: typeof window.__QUILLNEST__.memory.release };
    });
    assert.deepEqual(seen, { before: 'undefined', stage: 'undefined', release: 'function' });
  });

  it('blocks inline scripts and other origins by its policy', async () => {
    const b = app.browser;
    const result = await b.executeAsync((done) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.head.appendChild(s);
      fetch('http://127.0.0.1:9/probe').then(
        () => done({ fetched: true }),
        () => setTimeout(() => done({ fetched: false, inline: !!window.__inlineRan, violations }), 200),
      );
    });
    assert.equal(result.fetched, false);
    assert.equal(result.inline, false);
    assert.ok(result.violations.includes('script-src-elem') || result.violations.includes('script-src'), result.violations);
    assert.ok(result.violations.includes('connect-src'), result.violations);
  });

  it('refuses to navigate away from the application', async () => {
    const b = app.browser;
    await b.execute(() => {
      window.location.href = 'https://127.0.0.1:9/elsewhere';
    });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await b.getUrl(), 'app://localhost/index.html');
    assert.deepEqual(await invoke(b, 'plugin:app|version'), { ok: true, value: '0.3.9' });
  });
});

describe('start-up', () => {
  it('ignores command-line arguments and needs no data folder yet', async () => {
    const app = await launch({ args: ['--workspace', '/nonexistent', 'note.md'] });
    try {
      assert.deepEqual(await invoke(app.browser, 'plugin:app|version'), { ok: true, value: '0.3.9' });
    } finally {
      await app.stop();
    }
  });
});

describe('closing the window', () => {
  it('asks the page first, which destroys the window when it is done', async () => {
    const app = await launch();
    try {
      const b = app.browser;
      // A second listener beside the page's own leaves a trace on disk: a
      // synchronous command it sends as soon as the request arrives.
      await b.executeAsync((done) => {
        window.__QUILLNEST__.window
          .onCloseRequested(() => void window.__QUILLNEST__.invoke('note_create', { name: 'close-asked' }))
          .then(() => done());
      });
      await b.execute(() => {
        setTimeout(() => window.__QUILLNEST__.window.close(), 50);
      });
      // The page saves, then destroys the window, and the program ends.
      await b.waitUntil(() => b.execute(() => 1).then(() => false, () => true), { timeout: 8000 });
      assert.equal(existsSync(path.join(app.home.root, 'Documents', 'quillnest', 'close-asked.md')), true);
    } finally {
      await app.stop();
    }
  });
});

describe('site data', () => {
  it('keeps the page\'s local storage across runs, under the data folder', async () => {
    const home = sandboxHome();
    try {
      let app = await launch({ home });
      await app.browser.execute(() => localStorage.setItem('quillnest-probe', '记住'));
      // Closed the way a person closes it (a killed process may lose recent writes).
      await app.browser.execute(() => {
        setTimeout(() => window.__QUILLNEST__.window.close(), 50);
      });
      await new Promise((r) => setTimeout(r, 1500));
      await app.stop();
      assert.ok(existsSync(path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop', 'webview')));
      app = await launch({ home });
      try {
        assert.equal(await app.browser.execute(() => localStorage.getItem('quillnest-probe')), '记住');
      } finally {
        await app.stop();
      }
    } finally {
      rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    }
  });
});

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeProvider } from './fake_provider.mjs';
import { invoke, launch, pointerClick, pressKeys, sandboxHome, screenshotDir, typeText } from './harness.mjs';
import { keyringOnBus } from './keyring.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const KEY = 'sk-e2e-7f3a9c1d2b';
const SECTION = 'section[aria-label="AI 编辑 / BYOK"]';

// The page may be slow to answer on a busy machine: waits are generous.
async function until(what, check, ms = 15000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The key, endpoint and model of an OpenAI-compatible provider, typed with
// real key presses (the page takes them in after xdotool has sent them).
async function typeCompatSettings(app, origin) {
  for (const [label, text] of [['API Key', KEY], ['API 端点', origin], ['模型', 'test-model']]) {
    const field = app.browser.$(`input[aria-label="${label}"]`);
    await field.click();
    await typeText(app.display, text);
    await until(`the typed ${label}`, async () => (await field.getValue()) === text);
  }
}

const editorText = (b) =>
  b.execute(() => document.querySelector('.editor-pane .cm-content')?.cmTile?.root?.view?.state.doc.toString() ?? null);

describe('the AI assist in the real window, against a fake provider', () => {
  let home;
  let provider;
  let app;
  let note;

  before(async () => {
    home = sandboxHome();
    provider = await startFakeProvider({ pieces: ['敏捷的', '<b>棕色</b>', '狐狸'], gapMs: 100, holdAfter: 2 });
    app = await launch({ home, onBus: keyringOnBus });
    mkdirSync(screenshotDir, { recursive: true });
    const dir = path.join(home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
    note = path.join(dir, 'ai.md');
    writeFileSync(note, '第一行\nthe quick fox');
    await app.browser.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
    await invoke(app.browser, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [note] });
    await until('the note in the editor', async () => (await editorText(app.browser)) === '第一行\nthe quick fox');
  });

  after(async () => {
    await app?.stop();
    await provider?.close();
    if (home) rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  it('is switched on, set up and verified with a key that is stored protected', async () => {
    const b = app.browser;
    await b.$('button[title="系统设置"]').click();
    await b.$('button*=AI 编辑 / BYOK').click();
    await b.$('button[aria-label="启用 AI 编辑"]').click();
    const privacy = b.$('[aria-label="隐私确认"]');
    await privacy.waitForDisplayed({ timeout: 15000 });
    await b.$('button=已知晓，开启').click();
    assert.equal(await privacy.isExisting(), false);
    assert.equal(await b.$('button[aria-label="启用 AI 编辑"]').getAttribute('aria-checked'), 'true');

    await b.$(`${SECTION} button.disclosure`).click();
    await b.$('select').selectByAttribute('value', 'openai_compat');
    const key = b.$('input[aria-label="API Key"]');
    assert.equal(await key.getAttribute('type'), 'password');
    await typeCompatSettings(app, provider.origin);

    await b.$('button=验证').click();
    await until('the verification', async () => (await b.$(`${SECTION} .status`).getText()) === '✓ 已通过').catch(async (e) => {
      const shown = await b.execute(() => ({
        message: document.querySelector('.verify-msg')?.getAttribute('title') ?? null,
        fields: [...document.querySelectorAll('section[aria-label="AI 编辑 / BYOK"] input')].map((i) => i.value),
      }));
      throw new Error(`${e.message}; the section shows ${JSON.stringify(shown)}`);
    });
    const ping = provider.requests.at(-1);
    assert.equal(ping.url, '/v1/chat/completions');
    assert.equal(ping.headers.authorization, `Bearer ${KEY}`);
    assert.deepEqual([ping.body.model, ping.body.stream, ping.body.max_tokens], ['test-model', false, 1]);
    await b.saveScreenshot(path.join(screenshotDir, 'ai-settings.png'));

    const file = path.join(home.env.XDG_CONFIG_HOME, 'com.quillnest.desktop', 'byok.json');
    const stored = readFileSync(file, 'utf8');
    assert.equal(stored.includes(KEY), false);
    assert.match(stored, /"apiKey":"quillnest-protected:v1:[A-Za-z0-9+/=]+"/);
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.equal((await invoke(b, 'byok_config_load')).value.apiKey, KEY);
  });

  it('polishes a selection: the answer streams in as text and is accepted into the note', async () => {
    const b = app.browser;
    // Close the settings with a click elsewhere, then select the last two words.
    await b.$('.editor-pane .cm-content').click();
    await b.execute(() => {
      const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
      view.dispatch({ selection: { anchor: view.state.doc.length } });
      view.focus();
    });
    await pressKeys(app.display, 'shift+ctrl+Left', 'shift+ctrl+Left');
    const panel = b.$('.ai-panel.open');
    await panel.waitForDisplayed({ timeout: 15000 });
    await until('the selected words in the panel', async () => (await b.$('.ai-panel textarea').getValue()) === 'quick fox');

    // The first click shows what will be sent, the second sends it.
    await b.$('.ai-panel button.send').click();
    await until('the preview', async () => (await b.$('.ai-panel .preview').isExisting()));
    assert.match(await b.$('.ai-panel .preview').getText(), /将发送 9 字（上下文 0）/);
    assert.equal(provider.requests.length, 1);
    await b.$('.ai-panel button.send').click();

    // The server holds the answer after two pieces.
    const draft = b.$('.ai-panel .draft');
    await until('the first pieces', async () => (await draft.isExisting()) && (await draft.getText()).includes('棕色'));
    assert.match(await b.$('.ai-panel .result-head').getText(), /结果（流式）/);
    assert.equal(await b.$('.ai-panel .caret').isExisting(), true);
    assert.equal(await b.$('button=Done').isExisting(), false);
    await b.saveScreenshot(path.join(screenshotDir, 'ai-streaming.png'));
    provider.release();

    await until('the whole answer', async () => (await b.$('button=Done').isExisting()));
    await b.saveScreenshot(path.join(screenshotDir, 'ai-answer.png'));
    assert.equal(await draft.getText(), '敏捷的<b>棕色</b>狐狸');
    assert.equal(await b.$('.ai-panel .draft b').isExisting(), false);
    const sent = provider.requests.at(-1);
    assert.equal(sent.body.stream, true);
    assert.match(sent.body.messages[1].content, /请润色下面这段选中文字/);
    assert.match(sent.body.messages[1].content, /选中内容：\nquick fox$/);

    await b.$('button=Done').click();
    await until('the closed panel', async () => !(await b.$('.ai-panel.open').isExisting()));
    assert.equal(await editorText(b), '第一行\nthe 敏捷的<b>棕色</b>狐狸');
    await sleep(300);
    const saved = await invoke(b, 'doc_save', { path: note });
    assert.equal(saved.ok, true, saved.text);
    assert.equal(readFileSync(note, 'utf8'), '第一行\nthe 敏捷的<b>棕色</b>狐狸');
  });

  it('says an answer could not go into a read-only note, writing nothing and keeping it', async () => {
    const b = app.browser;
    const archived = path.join(path.dirname(note), 'Archive', 'old.md');
    mkdirSync(path.dirname(archived), { recursive: true });
    writeFileSync(archived, 'old words');
    provider.setPieces(['新的', '文字']);
    await invoke(b, 'plugin:event|emit', { event: 'quillnest://drop-open', payload: [archived] });
    await until('the archived note', async () => (await editorText(b)) === 'old words');
    // An archived note shows as preview; its text can still be selected.
    await b.execute(() => {
      const view = document.querySelector('.editor-pane .cm-content').cmTile.root.view;
      view.dispatch({ selection: { anchor: 4, head: 9 } });
    });
    await b.$('.ai-panel.open').waitForDisplayed({ timeout: 15000 });
    await until('the passage in the panel', async () => (await b.$('.ai-panel textarea').getValue()) === 'words');
    await b.$('.ai-panel button.send').click();
    await until('the preview', async () => (await b.$('.ai-panel .preview').isExisting()));
    await b.$('.ai-panel button.send').click();
    await until('the whole answer', async () => (await b.$('button=Done').isExisting()));
    await b.$('button=Done').click();
    const error = b.$('.ai-panel .error');
    await error.waitForDisplayed({ timeout: 5000 });
    assert.match(await error.getText(), /只读/);
    assert.equal(await b.$('.ai-panel .applied').isExisting(), false);
    assert.equal(await b.$('.ai-panel .draft').getText(), '新的文字');
    assert.equal(await b.$('.ai-panel.open').isExisting(), true);
    await b.saveScreenshot(path.join(screenshotDir, 'ai-read-only.png'));
    assert.equal(await editorText(b), 'old words');
    assert.equal(readFileSync(archived, 'utf8'), 'old words');
  });

  it('closes the panel and lets its passage go once another note is current', async () => {
    const b = app.browser;
    assert.equal(await b.$('.ai-panel.open').isExisting(), true, 'the panel is open on the archived note');
    await b.$('//div[contains(concat(" ", @class, " "), " row ")][.//span[contains(concat(" ", @class, " "), " name ") and text()="ai"]]').click();
    await until('the other note', async () => (await editorText(b)) === '第一行\nthe 敏捷的<b>棕色</b>狐狸');
    await until('the closed panel', async () => !(await b.$('.ai-panel.open').isExisting()));
    assert.equal(await b.$('.ai-panel textarea').getValue(), '', 'the passage of the other note went');
    await b.saveScreenshot(path.join(screenshotDir, 'ai-note-switched.png'));
  });
});

describe('a verification the model server answers late', () => {
  it('passes when the note is clicked while it runs', async () => {
    const home = sandboxHome();
    const provider = await startFakeProvider({ verifyDelayMs: 6000 });
    const app = await launch({ home, onBus: keyringOnBus });
    const b = app.browser;
    try {
      await b.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
      await b.$('button[title="系统设置"]').click();
      await b.$('button*=AI 编辑 / BYOK').click();
      await b.$('button[aria-label="启用 AI 编辑"]').click();
      await b.$('button=已知晓，开启').click();
      await b.$(`${SECTION} button.disclosure`).click();
      await b.$('select').selectByAttribute('value', 'openai_compat');
      await typeCompatSettings(app, provider.origin);
      await b.$('button=验证').click();
      await until('the check under way', async () => (await b.$(`${SECTION} .status`).getText()) === '验证中…');
      await pointerClick(app, '.editor-pane .cm-content');
      await until('the settings closed', async () => !(await b.$('.settings').isExisting()));
      await sleep(8000);
      await b.$('button[title="系统设置"]').click();
      await b.$('button*=AI 编辑 / BYOK').click();
      await b.$(`${SECTION} button.disclosure`).click();
      await until('the verification', async () => (await b.$(`${SECTION} .status`).getText()) === '✓ 已通过');
      assert.equal(provider.requests.length, 1);
    } finally {
      await app.stop();
      await provider.close();
      rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    }
  });
});

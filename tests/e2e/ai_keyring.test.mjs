import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeProvider } from './fake_provider.mjs';
import { launch, sandboxHome, screenshotDir, typeText } from './harness.mjs';
import { keyringOnBus } from './keyring.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SECTION = 'section[aria-label="AI 编辑 / BYOK"]';
const REFUSED = '无法保护 API Key：系统密钥环（Secret Service）不可用，设置未保存';
const UNREADABLE = '已保存的 API Key 无法读取（系统密钥环不可用或已更换），已原样保留；输入新的 Key 即可替换';

// The page may be slow to answer on a busy machine: waits are generous.
async function until(what, check, ms = 15000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

const byokFile = (home) => path.join(home.env.XDG_CONFIG_HOME, 'com.quillnest.desktop', 'byok.json');
const stored = (home) => JSON.parse(readFileSync(byokFile(home), 'utf8'));
const notices = (b) => b.execute(() => [...document.querySelectorAll('.storage-notice')].map((p) => p.textContent));

/** Opens the AI section with the assist on and the model rows unfolded. */
async function openModelRows(b, { switchOn }) {
  await b.$('button[title="系统设置"]').click();
  await b.$('button*=AI 编辑 / BYOK').click();
  if (switchOn) {
    await b.$('button[aria-label="启用 AI 编辑"]').click();
    await b.$('button=已知晓，开启').click();
  }
  await b.$(`${SECTION} button.disclosure`).click();
}

async function typeInto(app, label, text) {
  const field = app.browser.$(`input[aria-label="${label}"]`);
  await field.click();
  await typeText(app.display, text);
  await until(`the typed ${label}`, async () => (await field.getValue()).endsWith(text));
}

describe('AI settings when the keyring fails', () => {
  const homes = [];
  let app;
  let provider;

  before(() => mkdirSync(screenshotDir, { recursive: true }));

  after(async () => {
    await app?.stop();
    await provider?.close();
    for (const home of homes) rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  it('without a Secret Service keeps all but the key, says so, and never shows a pass', async () => {
    const home = sandboxHome();
    homes.push(home);
    provider = await startFakeProvider();
    // No keyring on the launch's bus.
    app = await launch({ home });
    const b = app.browser;
    await b.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
    await openModelRows(b, { switchOn: true });
    await b.$('select').selectByAttribute('value', 'openai_compat');
    await typeInto(app, 'API Key', 'sk-e2e-unkept');
    await typeInto(app, 'API 端点', provider.origin);
    await typeInto(app, '模型', 'kept-model');

    // The program's own words on the page; what the desktop said goes to the log.
    await until('the refusal in the settings', async () => (await notices(b)).includes(REFUSED));
    const log = readFileSync(path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop/logs/quillnest.log'), 'utf8');
    assert.match(log, /WARN  quillnest_app_lib\] 系统密钥环（Secret Service）不可用: \S/);
    await until('the model in byok.json', async () => stored(home).model === 'kept-model');
    const file = stored(home);
    assert.deepEqual([file.provider, file.apiKey, file.localBaseUrl, file.enabled], ['openai_compat', '', provider.origin, true]);
    assert.equal(readFileSync(byokFile(home), 'utf8').includes('sk-e2e-unkept'), false);

    await b.$('button=验证').click();
    const status = b.$(`${SECTION} .status`);
    await until('the failed verification', async () => (await status.getText()) === '✕ 未通过');
    assert.match(await b.$(`${SECTION} .verify-msg`).getAttribute('title'), /^无法保护 API Key：/);
    await b.saveScreenshot(path.join(screenshotDir, 'ai-settings-no-keyring.png'));
    // Nothing went to the provider with a key that was never stored.
    assert.equal(provider.requests.length, 0);
    await sleep(500);
    assert.notEqual(await status.getText(), '✓ 已通过');
    await app.stop();
    app = null;
  });

  it('keeps a stored key the keyring cannot read until a new one is typed, and says so', async () => {
    const home = sandboxHome();
    homes.push(home);
    // A key protected under a master key this keyring does not hold.
    const protectedKey = `quillnest-protected:v1:${randomBytes(48).toString('base64')}`;
    mkdirSync(path.dirname(byokFile(home)), { recursive: true });
    writeFileSync(
      byokFile(home),
      JSON.stringify({ provider: 'openai', apiKey: protectedKey, model: 'gpt', localBaseUrl: '', enabled: true, sendPreview: true }),
    );
    app = await launch({ home, onBus: keyringOnBus });
    const b = app.browser;
    await b.$('.editor-pane .cm-content').waitForExist({ timeout: 10000 });
    await openModelRows(b, { switchOn: false });
    await until('the unreadable key notice', async () => (await notices(b)).includes(UNREADABLE));
    assert.equal(await b.$('input[aria-label="API Key"]').getValue(), '');

    await typeInto(app, '模型', '-4o');
    await until('the changed model in byok.json', async () => stored(home).model === 'gpt-4o');
    assert.equal(stored(home).apiKey, protectedKey);
    await b.saveScreenshot(path.join(screenshotDir, 'ai-settings-unreadable-key.png'));

    // A typed key replaces it, and the notice goes.
    await typeInto(app, 'API Key', 'sk-e2e-new');
    await until('the new key stored', async () => stored(home).apiKey !== protectedKey);
    assert.match(stored(home).apiKey, /^quillnest-protected:v1:/);
    await until('the notice gone', async () => (await notices(b)).length === 0);
  });
});

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, sandboxHome, screenshotDir } from './harness.mjs';

const claude = (question, answer, title) =>
  [
    { type: 'user', message: { role: 'user', content: question } },
    { type: 'assistant', message: { role: 'assistant', content: [{ type: 'text', text: answer }] } },
    { type: 'ai-title', aiTitle: title },
  ]
    .map((r) => JSON.stringify(r))
    .join('\n') + '\n';

const codex = (question, answer) =>
  [
    ['user', question],
    ['assistant', answer],
  ]
    .map(([role, text]) =>
      JSON.stringify({ type: 'response_item', payload: { type: 'message', role, content: [{ type: 'input_text', text }] } }),
    )
    .join('\n') + '\n';

// A log last written an hour ago: quiet long enough to be captured.
function writeLog(file, text) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
  const anHourAgo = new Date(Date.now() - 3600_000);
  utimesSync(file, anHourAgo, anHourAgo);
}

// Every note below AgentChat, relative to it.
function notesIn(root) {
  const base = path.join(root, 'AgentChat');
  if (!existsSync(base)) return [];
  return readdirSync(base, { recursive: true })
    .filter((rel) => rel.endsWith('.md'))
    .sort();
}

describe('conversation capture from the settings panel', () => {
  let app;
  let home;
  let workspace;
  before(async () => {
    home = sandboxHome();
    workspace = path.join(home.root, 'Documents', 'quillnest');
    writeLog(path.join(home.root, '.claude/projects/demo/a1.jsonl'), claude('Tidy the parser', 'Done.', 'Parser tidy'));
    writeLog(path.join(home.root, '.codex/sessions/2025/03/05/rollout-1.jsonl'), codex('Run the tests', 'All green.'));
    app = await launch({ home });
    await app.browser.$('.statusbar').waitForExist({ timeout: 10000 });
    // Toasts last a moment: remember every one shown.
    await app.browser.execute(() => {
      window.__toasts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.toast')?.textContent;
        if (text && window.__toasts.at(-1) !== text) window.__toasts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(home.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  const toasts = () => app.browser.execute(() => window.__toasts);
  // The file tree lists the captured notes without a reload.
  const waitForTreeRow = (prefix) =>
    app.browser.waitUntil(
      () =>
        app.browser.execute(
          (p) => [...document.querySelectorAll('.tree-body .row .name')].some((n) => n.textContent.startsWith(p)),
          prefix,
        ),
      { timeout: 5000, interval: 100, timeoutMsg: `no tree row "${prefix}"` },
    );
  const waitForToast = (text, timeout = 5000) =>
    app.browser.waitUntil(async () => (await toasts()).includes(text), {
      timeout,
      interval: 100,
      timeoutMsg: `no toast "${text}"`,
    });

  it('switches capture on through the confirmation and imports the history', async () => {
    const b = app.browser;
    await b.$('button[title="系统设置"]').click();
    const toggle = await b.$('button[role=switch][title="会话完成后自动归档为 Markdown"]');
    await toggle.waitForExist({ timeout: 5000 });
    await b.$('button=4 个来源 · 2 个就绪').click();
    assert.deepEqual(
      await b.execute(() => [...document.querySelectorAll('.tile')].map((t) => t.title)),
      ['Claude Code：1 篇转录', 'Qoder：未安装', 'OpenClaw：未安装', 'Codex：1 篇转录'],
    );

    await toggle.click();
    const confirm = await b.$('[role=alertdialog]');
    await confirm.waitForExist({ timeout: 3000 });
    assert.match(await b.execute(() => document.querySelector('[role=alertdialog]').textContent), /密钥与机密亦然/);
    mkdirSync(screenshotDir, { recursive: true });
    await b.saveScreenshot(path.join(screenshotDir, 'capture-confirm.png'));
    await b.$('button=开启').click();
    await waitForToast('对话收集已开启');
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    const stored = JSON.parse(readFileSync(path.join(home.env.XDG_DATA_HOME, 'com.quillnest.desktop/agent.json'), 'utf8'));
    assert.equal(stored.enabled, true);
    assert.equal(stored.legacy.length, 2);

    const importButton = await b.$('button=导入历史对话（2 篇）');
    await importButton.click();
    await waitForToast('已归档 2 篇历史对话', 10000);
    const notes = notesIn(workspace);
    assert.equal(notes.length, 2, notes.join(', '));
    const [claudeNote, codexNote] = notes;
    assert.match(claudeNote, /^Claude Code\/\d{4}-\d\d-\d\d\/Parser tidy \d{6}\.md$/);
    assert.match(codexNote, /^Codex\/\d{4}-\d\d-\d\d\/对话 \d{6}\.md$/);
    assert.equal(
      readFileSync(path.join(workspace, 'AgentChat', claudeNote), 'utf8'),
      '# Parser tidy\n\n## 用户\n\nTidy the parser\n\n## Claude\n\nDone.\n',
    );
    await b.$('button=历史对话全部归档').waitForExist({ timeout: 3000 });
    await waitForTreeRow('Parser tidy');
    await b.saveScreenshot(path.join(screenshotDir, 'capture-on.png'));
  });

  it('captures a new conversation once it is quiet, with its toast', async () => {
    writeLog(path.join(home.root, '.claude/projects/demo/b2.jsonl'), claude('Add a test', 'Added.', 'New test'));
    // A pass runs every 10 seconds.
    await waitForToast('已归档 1 篇对话', 25000);
    assert.ok(notesIn(workspace).some((n) => /\/New test \d{6}\.md$/.test(n)), notesIn(workspace).join(', '));
    await waitForTreeRow('New test');
  });

  it('switches off and on again without asking a second time', async () => {
    const b = app.browser;
    const toggle = await b.$('button[role=switch][title="会话完成后自动归档为 Markdown"]');
    await toggle.click();
    await waitForToast('对话收集已关闭');
    await toggle.click();
    await b.waitUntil(async () => (await toggle.getAttribute('aria-checked')) === 'true', { timeout: 3000 });
    assert.equal(await b.$('[role=alertdialog]').isExisting(), false);
  });
});

import { describe, expect, it } from 'vitest';

import { createIpcClient } from '../ipc/client.ts';
import type { AgentStatus } from '../ipc/commands.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import type { FmtMode } from '../prefs/settings.svelte.ts';
import { createPrefStorage } from '../prefs/storage.ts';
import { MemoryStorage } from '../prefs/memoryStorage.ts';
import { CaptureStore } from './captureStore.svelte.ts';
import { fmtModeLabel, nextFmtMode, sourcesSummary, sourceTile } from './settings.ts';

const sources = (...ready: [string, boolean, number][]) =>
  ready.map(([name, r, files]) => ({ key: name.toLowerCase(), name, ready: r, files }));

function setup(agent: Partial<AgentStatus> = {}, stored: Record<string, string> = {}) {
  const native = new MockNative();
  native.agent = { enabled: false, ready: true, pending: 3, sources: sources(['Claude Code', true, 3]), ...agent };
  const backend = new MemoryStorage();
  for (const [k, v] of Object.entries(stored)) backend.setItem(k, v);
  const toasts: string[] = [];
  let refreshed = 0;
  const capture = new CaptureStore({
    client: createIpcClient(() => native),
    storage: createPrefStorage(() => backend),
    toast: (t) => toasts.push(t),
    refreshVault: () => refreshed++,
  });
  return { native, backend, toasts, capture, refreshed: () => refreshed };
}

describe('the capture section', () => {
  it('asks before the first switch-on, and never again once confirmed', async () => {
    const { native, backend, toasts, capture } = setup();
    await capture.refresh();
    await capture.toggle();
    expect(capture.confirming).toBe(true);
    expect(native.callsOf('agent_set_enabled')).toEqual([]);

    capture.decline(); // "先不了": off, nothing stored
    expect([capture.confirming, capture.status.enabled, backend.getItem('quillnest-agent-ok')]).toEqual([false, false, null]);

    await capture.toggle();
    await capture.switchTo(true); // "开启"
    expect([capture.confirming, capture.status.enabled, backend.getItem('quillnest-agent-ok')]).toEqual([false, true, '1']);
    await capture.toggle(); // on: off at once
    await capture.toggle(); // confirmed: on at once
    expect(capture.confirming).toBe(false);
    expect(native.callsOf('agent_set_enabled')).toEqual([{ enabled: true }, { enabled: false }, { enabled: true }]);
    expect(toasts).toEqual(['对话收集已开启', '对话收集已关闭', '对话收集已开启']);
  });

  it('shows a refused switch as a toast and keeps the status', async () => {
    const { native, backend, toasts, capture } = setup({}, { 'quillnest-agent-ok': '1' });
    await capture.refresh();
    native.failNext('agent_set_enabled', 'invalid args `enabled` for command `agent_set_enabled`: boom');
    await capture.toggle();
    expect(toasts).toEqual(['invalid args `enabled` for command `agent_set_enabled`: boom']);
    expect(capture.status.enabled).toBe(false);
    expect(backend.getItem('quillnest-agent-ok')).toBe('1');
  });

  it('imports the history, then asks for the status and the listing again', async () => {
    const { native, toasts, capture, refreshed } = setup({ enabled: true, pending: 2 });
    native.agentHistory = ['AgentChat/Claude Code/2025-03-06/a 013000.md', 'AgentChat/Codex/2025-03-06/对话 013000.md'];
    await capture.refresh();
    const running = capture.importHistory();
    expect(capture.importing).toBe(true);
    await running;
    expect([capture.importing, capture.status.pending, refreshed()]).toEqual([false, 0, 1]);
    expect(native.calls.map((c) => c.cmd)).toEqual(['agent_status', 'agent_import_history', 'agent_status']);
    await capture.importHistory();
    native.failNext('agent_import_history', '系统目录解析失败: unknown path');
    await capture.importHistory();
    expect(toasts).toEqual(['已归档 2 篇历史对话', '没有可导入的历史对话', '系统目录解析失败: unknown path']);
    expect(capture.importing).toBe(false);
  });

  it('keeps the last status when asking for it fails', async () => {
    const { native, capture } = setup({ enabled: true });
    await capture.refresh();
    native.failNext('agent_status', 'Command agent_status not found');
    await capture.refresh();
    expect(capture.status.enabled).toBe(true);
  });
});

describe('the texts of the section', () => {
  it('sums up the sources, or says the history is all archived', () => {
    const status = { enabled: false, ready: true, pending: 0, sources: sources(['Claude Code', true, 4], ['Qoder', false, 0]) };
    expect(sourcesSummary(status)).toBe('2 个来源 · 1 个就绪');
    expect(sourcesSummary({ ...status, enabled: true, pending: 1 })).toBe('2 个来源 · 1 个就绪');
    expect(sourcesSummary({ ...status, enabled: true })).toBe('历史对话全部归档');
    expect(status.sources.map(sourceTile)).toEqual([
      { name: 'Claude Code', ready: true, count: '4', title: 'Claude Code：4 篇转录' },
      { name: 'Qoder', ready: false, count: '未装', title: 'Qoder：未安装' },
    ]);
  });

  it('cycles the formatting modes back to the first', () => {
    const seen: FmtMode[] = ['edge'];
    for (let i = 0; i < 4; i++) seen.push(nextFmtMode(seen[seen.length - 1]!));
    expect(seen).toEqual(['edge', 'bubble', 'slide', 'kbd', 'edge']);
    expect(seen.map(fmtModeLabel)).toEqual(['左缘悬停', '选区气泡', '贴缘滑入', '键位提示', '左缘悬停']);
  });
});

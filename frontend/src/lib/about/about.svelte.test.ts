import { describe, expect, it } from 'vitest';

import { createIpcClient } from '../ipc/client.ts';
import type { UpdateInfo } from '../ipc/commands.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import { createPrefStorage } from '../prefs/storage.ts';
import { MemoryStorage } from '../prefs/memoryStorage.ts';
import { badgeTitle, versionNewer } from './update.ts';
import { UpdateStore } from './updateStore.svelte.ts';
import { HEARTBEAT_MS, STATS_KEY, UsageStats } from './usageStats.ts';

const release = (version: string, more: Partial<UpdateInfo> = {}): UpdateInfo => ({
  version,
  url: `https://dl.example/${version}`,
  notes: null,
  pubDate: null,
  ...more,
});

describe('versionNewer', () => {
  it.each([
    ['0.3.10', '0.3.9', true],
    ['0.3.9', '0.3.10', false],
    ['1.0', '1.0.0', false],
    ['1.0.1', '1.0', true],
    ['2.0-beta', '1.9.9', true],
    ['v1.0', '0.9', false],
    [' +1.2', '1.1', true],
    ['0.3.9', '0.3.9', false],
  ])('%s against %s: %s', (a, b, newer) => expect(versionNewer(a, b)).toBe(newer));
});

function updateSetup(running = '0.3.9') {
  const native = new MockNative();
  const client = createIpcClient(() => native);
  const store = new UpdateStore({ client, appVersion: () => Promise.resolve(running) });
  const toasts: string[] = [];
  return { native, store, toasts, toast: (t: string) => toasts.push(t) };
}

describe('UpdateStore', () => {
  it('shows the badge for a newer release, hides it for null and after dismissal until a still newer one', async () => {
    const { native, store } = updateSetup();
    native.update = release('0.4.0');
    await store.checkForUpdate();
    expect(store.showBadge).toBe(true);

    native.update = null;
    await store.checkForUpdate();
    expect(store.showBadge).toBe(false);

    native.update = release('0.4.0');
    await store.checkForUpdate();
    store.dismiss();
    expect(store.showBadge).toBe(false);
    await store.checkForUpdate();
    expect(store.showBadge).toBe(false);

    native.update = release('0.4.1');
    await store.checkForUpdate();
    expect(store.showBadge).toBe(true);

    native.update = release('0.3.9');
    await store.checkForUpdate();
    expect([store.available, store.showBadge]).toEqual([false, false]);
  });

  it('the manual check opens a newer (even put-off) release, reports a failure, or says it is current', async () => {
    const { native, store, toasts, toast } = updateSetup();
    native.update = release('0.4.0');
    await store.checkForUpdate();
    store.dismiss();
    await store.manualCheck(toast);
    expect(native.opened).toEqual(['https://dl.example/0.4.0']);

    native.update = null;
    await store.manualCheck(toast);

    const failing = new MockNative({ missing: ['check_update'] });
    const broken = new UpdateStore({ client: createIpcClient(() => failing), appVersion: () => Promise.resolve('0.3.9') });
    await broken.manualCheck(toast);
    expect(broken.checking).toBe(false);

    expect(toasts).toEqual([
      '发现新版本 0.4.0，正在打开下载…',
      '已是最新版本',
      '检查更新失败：Command check_update not found',
    ]);
  });

  it('a release without a url opens nothing; the badge title carries the notes', async () => {
    const { native, store, toast } = updateSetup();
    native.update = release('1.0.0', { url: null, notes: '修复若干问题' });
    await store.manualCheck(toast);
    expect(native.opened).toEqual([]);
    expect(badgeTitle(store.latest!)).toBe('发现新版本 1.0.0：修复若干问题');
    expect(badgeTitle(release('1.0.0'))).toBe('发现新版本 1.0.0');
  });
});

function usageSetup(stored?: string) {
  const native = new MockNative();
  const backend = new MemoryStorage();
  if (stored !== undefined) backend.setItem(STATS_KEY, stored);
  const ticks: { run: () => void; ms: number }[] = [];
  const usage = new UsageStats({
    client: createIpcClient(() => native),
    storage: createPrefStorage(() => backend),
    appVersion: () => Promise.resolve('0.3.9'),
    setInterval: (run, ms) => ticks.push({ run, ms }),
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { native, backend, usage, ticks, settle };
}

describe('UsageStats', () => {
  it('sends launch and heartbeats while on, and lets the native close event go', async () => {
    const { native, usage, ticks, settle } = usageSetup();
    await usage.start();
    await usage.start();
    ticks.forEach((t) => t.run());
    await settle();
    expect(ticks.map((t) => t.ms)).toEqual([HEARTBEAT_MS]);
    expect(native.reported).toEqual([
      { event: 'launch', version: '0.3.9' },
      { event: 'heartbeat', version: '0.3.9' },
    ]);
    expect(native.usageStats).toBe(true);
  });

  it('switched off mid-run: stored as "0", no more heartbeats, no close event', async () => {
    const { native, backend, usage, ticks, settle } = usageSetup('1');
    await usage.start();
    usage.setEnabled(false);
    ticks.forEach((t) => t.run());
    await settle();
    expect(backend.getItem(STATS_KEY)).toBe('0');
    expect(native.reported.map((r) => r.event)).toEqual(['launch']);
    expect(native.usageStats).toBe(false);
  });

  it('off at start: nothing is sent for the whole run, even once switched on', async () => {
    const { native, backend, usage, ticks, settle } = usageSetup('0');
    await usage.start();
    usage.setEnabled(true);
    ticks.forEach((t) => t.run());
    await settle();
    expect(backend.getItem(STATS_KEY)).toBe('1');
    expect(ticks).toEqual([]);
    expect(native.reported).toEqual([]);
    expect(native.usageStats).toBe(false);
    expect(native.calls.filter((c) => c.cmd === 'set_usage_stats').length).toBeGreaterThan(0);
  });
});

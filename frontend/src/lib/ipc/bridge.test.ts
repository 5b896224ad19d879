import { afterEach, describe, expect, it } from 'vitest';
import { MISSING_BRIDGE, pageBridge } from './bridge.ts';
import { createIpcClient } from './client.ts';
import { MockNative } from './mock/mockNative.ts';
import { createPlatform } from './platform.ts';

const page = globalThis as { window?: unknown };

afterEach(() => {
  delete page.window;
});

describe('the page bridge', () => {
  it('is looked up at each call, so a bridge injected later is used', async () => {
    const client = createIpcClient();
    await expect(client.workspaceGet()).rejects.toBe(MISSING_BRIDGE);
    const mock = new MockNative();
    page.window = { __QUILLNEST__: mock };
    expect(pageBridge()).toBe(mock);
    await expect(client.workspaceGet()).resolves.toBe('/home/writer/Documents/quillnest');
  });

  it('rejects every call with one text when the page has no native side', async () => {
    const platform = createPlatform();
    const calls = [pageBridge().invoke('doc_open', {}), pageBridge().listen('x', () => {}), platform.appVersion()];
    for (const c of calls) await expect(c).rejects.toBe(MISSING_BRIDGE);
    // Window calls whose failure does not matter stay quiet.
    expect(() => platform.setWindowTheme('dark')).not.toThrow();
  });
});

describe('platform services', () => {
  it('asks for Markdown files with one filter and answers a path or null', async () => {
    const mock = new MockNative();
    const platform = createPlatform(() => mock);
    mock.dialogAnswers.push('/x/a.md', null);
    await expect(platform.pickDocument()).resolves.toBe('/x/a.md');
    await expect(platform.pickFolder()).resolves.toBeNull();
    expect(mock.dialogRequests).toEqual([
      { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }] },
      { directory: true, multiple: false },
    ]);
  });
});

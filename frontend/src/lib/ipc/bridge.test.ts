import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke, listen, type NativeBridge } from './bridge.ts';

const page = globalThis as { window?: unknown };

afterEach(() => {
  delete page.window;
});

function fakeBridge() {
  const bridge = {
    invoke: vi.fn(async (cmd: string, _args?: Record<string, unknown>): Promise<unknown> => {
      if (cmd === 'plugin:app|version') return '0.3.9';
      throw `Command ${cmd} not found`;
    }),
    listen: vi.fn(async () => () => {}),
  } satisfies NativeBridge;
  page.window = { __QUILLNEST__: bridge };
  return bridge;
}

describe('bridge', () => {
  it('passes commands through and keeps the native answer and rejection text', async () => {
    const bridge = fakeBridge();
    await expect(invoke('plugin:app|version')).resolves.toBe('0.3.9');
    await expect(invoke('doc_opn', { path: '/a.md' })).rejects.toBe('Command doc_opn not found');
    expect(bridge.invoke.mock.calls).toEqual([
      ['plugin:app|version', {}],
      ['doc_opn', { path: '/a.md' }],
    ]);
  });

  it('resolves a subscription to its unlisten function', async () => {
    const bridge = fakeBridge();
    const handler = () => {};
    const unlisten = await listen('quillnest://menu-action', handler);
    expect(typeof unlisten).toBe('function');
    expect(bridge.listen).toHaveBeenCalledWith('quillnest://menu-action', handler);
  });

  it('rejects with a text when the page has no bridge', async () => {
    await expect(invoke('plugin:app|version')).rejects.toBe('QuillNest bridge is not available');
    await expect(listen('quillnest://menu-action', () => {})).rejects.toBe('QuillNest bridge is not available');
  });
});

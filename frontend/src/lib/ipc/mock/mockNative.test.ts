import { describe, expect, it } from 'vitest';

import { createIpcClient } from '../client.ts';
import type { BlocksUpdated } from '../commands.ts';
import { createEventSubscriptions, type NativeEventHandlers } from '../events.ts';
import { MockNative } from './mockNative.ts';

const root = '/home/writer/Documents/quillnest';

const ignore = () => {};
const ignoreAll: NativeEventHandlers = {
  'quillnest://blocks-updated': ignore,
  'quillnest://menu-action': ignore,
  'quillnest://drop-open': ignore,
  'quillnest://drop-image': ignore,
  'quillnest://import-begin': ignore,
  'quillnest://import-done': ignore,
  'quillnest://agent-captured': ignore,
};

describe('the mock native', () => {
  it('applies edits to its own text, events before answers, with the engine\'s texts', async () => {
    const mock = new MockNative({ files: { [`${root}/a.md`]: '# 标题\n\n第一段。\n\n第二段' } });
    const client = createIpcClient(() => mock);
    const opened = await client.docOpen(`${root}/a.md`);
    expect(opened.blocks.map((b) => [b.id, b.line])).toEqual([
      [0, 1],
      [1, 3],
      [2, 5],
    ]);
    const order: string[] = [];
    await createEventSubscriptions(() => mock).onBlocksUpdated((p: BlocksUpdated) =>
      order.push(`event ${p.blocks.map((b) => (b.html === null ? '-' : b.id)).join(',')}`),
    );
    // "第一段。" ends at UTF-16 offset 10.
    const answer = await client.docEdit(`${root}/a.md`, [{ start: 10, end: 10, insert: '！' }]);
    order.push(`answer ${answer.dirty.join(',')}`);
    expect(order).toEqual(['event 3', 'answer 3']);
    await client.docSave(`${root}/a.md`);
    expect(mock.vault.read(`${root}/a.md`)).toBe('# 标题\n\n第一段。！\n\n第二段');

    await expect(client.docEdit(`${root}/a.md`, [{ start: 50, end: 51, insert: '' }])).rejects.toBe(
      '编辑位置越界: 50..51，文档 UTF-16 长度 16',
    );
    await expect(
      client.docEdit(`${root}/a.md`, [
        { start: 1, end: 1, insert: 'a' },
        { start: 5, end: 5, insert: 'b' },
      ]),
    ).rejects.toBe('编辑批次必须按 start 降序且互不重叠');
    await client.docClose(`${root}/a.md`);
    await expect(client.docSave(`${root}/a.md`)).rejects.toBe('文档不在打开列表中');
  });

  it('delays answers at random so that later calls can overtake earlier ones', async () => {
    const mock = new MockNative({ delay: { min: 0, max: 20 }, seed: 7 });
    const client = createIpcClient(() => mock);
    const settled: number[] = [];
    await Promise.all(Array.from({ length: 8 }, (_, i) => client.vaultList().then(() => settled.push(i))));
    expect(settled).toHaveLength(8);
    expect(settled).not.toEqual([...settled].sort((a, b) => a - b));
  });

  it('keeps a vault: unique names, moves that carry open documents, listing kinds', async () => {
    const mock = new MockNative();
    const client = createIpcClient(() => mock);
    const first = await client.noteCreate();
    const second = await client.noteCreate('  周记.md ');
    expect([first, second, await client.noteCreate()]).toEqual([
      `${root}/未命名.md`,
      `${root}/周记.md`,
      `${root}/未命名 2.md`,
    ]);
    const folder = await client.folderCreate();
    await client.docOpen(second);
    const moved = await client.noteMove(second, '未命名文件夹');
    expect(moved).toBe(`${folder}/周记.md`);
    await expect(client.docSave(moved)).resolves.toBeNull();
    await expect(client.noteMove(`${root}/../etc/passwd`, '')).rejects.toMatch(/^移动失败: 越权路径/);
    expect((await client.vaultList()).map((e) => `${e.kind} ${e.rel}`)).toEqual([
      'note 未命名 2.md',
      'note 未命名.md',
      'dir 未命名文件夹',
      'note 未命名文件夹/周记.md',
    ]);
  });

  it('ends every subscription on teardown, also those that resolve afterwards', async () => {
    const mock = new MockNative();
    const events = createEventSubscriptions(() => mock);
    const seen: string[] = [];
    const stop = events.subscribeNativeEvents({
      ...ignoreAll,
      'quillnest://blocks-updated': () => seen.push('blocks'),
      'quillnest://menu-action': (id) => seen.push(id),
    });
    await Promise.resolve();
    mock.emit('quillnest://menu-action', 'zen');
    stop();
    mock.emit('quillnest://menu-action', 'theme');
    expect(seen).toEqual(['zen']);
    expect(mock.listenerCount('quillnest://menu-action')).toBe(0);

    // Torn down before the subscriptions resolved.
    createEventSubscriptions(() => mock).subscribeNativeEvents(ignoreAll)();
    await Promise.resolve();
    expect(mock.listenerCount('quillnest://drop-open')).toBe(0);
  });
});

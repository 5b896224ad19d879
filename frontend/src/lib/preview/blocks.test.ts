import { describe, expect, it } from 'vitest';
import { blockIndexAtLine, isBlankDocument, mergeBlocks, normaliseBlocks } from './blocks.ts';
import type { ShownBlock } from './blocks.ts';
import type { Block } from '../ipc/commands.ts';

const shown = (id: number, line: number, html: string): ShownBlock => ({ id, start: line * 10, end: line * 10 + 5, line, html });
const sent = (id: number, line: number, html: string | null): Block => ({ id, start: line * 10, end: line * 10 + 5, line, html });

describe('mergeBlocks', () => {
  const before = [shown(0, 1, '<h1>A</h1>'), shown(1, 3, '<p>b</p>'), shown(2, 5, '<p>c</p>')];

  it.each([
    {
      name: 'null html keeps the content and takes the new positions',
      payload: [sent(0, 2, null), sent(1, 4, null), sent(2, 6, null)],
      want: [shown(0, 2, '<h1>A</h1>'), shown(1, 4, '<p>b</p>'), shown(2, 6, '<p>c</p>')],
    },
    {
      name: 'a changed block replaces its entry',
      payload: [sent(0, 1, null), sent(3, 3, '<p>b!</p>'), sent(2, 5, null)],
      want: [before[0], shown(3, 3, '<p>b!</p>'), before[2]],
    },
    {
      name: 'an inserted block and a removed one',
      payload: [sent(4, 1, '<p>new</p>'), sent(0, 3, null), sent(2, 7, null)],
      want: [shown(4, 1, '<p>new</p>'), shown(0, 3, '<h1>A</h1>'), shown(2, 7, '<p>c</p>')],
    },
    {
      name: 'the same id with new html is redrawn',
      payload: [sent(0, 1, '<h1>B</h1>'), sent(1, 3, null), sent(2, 5, null)],
      want: [shown(0, 1, '<h1>B</h1>'), before[1], before[2]],
    },
    {
      name: 'an unknown id without html is empty',
      payload: [sent(9, 1, null)],
      want: [shown(9, 1, '')],
    },
    {
      name: 'a reordered list is matched by id',
      payload: [sent(2, 1, null), sent(0, 3, null), sent(1, 5, null)],
      want: [shown(2, 1, '<p>c</p>'), shown(0, 3, '<h1>A</h1>'), shown(1, 5, '<p>b</p>')],
    },
    { name: 'an empty payload empties the list', payload: [], want: [] },
  ])('$name', ({ payload, want }) => {
    expect(mergeBlocks(before, { path: '/n.md', full: false, blocks: payload })).toEqual(want);
  });

  it('keeps the shown objects of unchanged blocks, so nothing redraws them', () => {
    const same = mergeBlocks(before, { path: '/n.md', full: false, blocks: [sent(0, 1, '<h1>A</h1>'), sent(1, 3, null), sent(2, 5, null)] });
    expect(same.every((b, i) => b === before[i])).toBe(true);
  });

  it('normalises an opened list: a missing html becomes empty text', () => {
    expect(normaliseBlocks([{ id: 0, start: 0, end: 3, line: 1, html: null }, sent(1, 2, '<p>x</p>')])).toEqual([
      { id: 0, start: 0, end: 3, line: 1, html: '' },
      shown(1, 2, '<p>x</p>'),
    ]);
  });
});

describe('empty state', () => {
  it.each([
    [[], true],
    [[shown(0, 1, '  \n')], true],
    [[shown(0, 1, '<p>\n</p>\n')], true],
    [[shown(0, 1, '<p></p>'), shown(1, 2, '')], true],
    [[shown(0, 1, '<p>a</p>')], false],
    [[shown(0, 1, ''), shown(1, 3, '<hr />')], false],
  ])('%j blank: %s', (blocks, blank) => {
    expect(isBlankDocument(blocks)).toBe(blank);
  });
});

describe('block at a line', () => {
  const blocks = [shown(0, 4, ''), shown(1, 6, ''), shown(2, 9, '')];
  it.each([
    [1, -1],
    [3, -1],
    [4, 0],
    [5, 0],
    [6, 1],
    [8, 1],
    [9, 2],
    [500, 2],
  ])('line %i is in block %i', (line, index) => {
    expect(blockIndexAtLine(blocks, line)).toBe(index);
  });
});

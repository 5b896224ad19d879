import { describe, expect, it } from 'vitest';
import { blockIndexAtLine, isBlankDocument, keptAround, mergeBlocks, normaliseBlocks, stillListed } from './blocks.ts';
import type { ShownBlock } from './blocks.ts';
import type { Block, BlocksUpdated } from '../ipc/commands.ts';
import { MockDocument } from '../ipc/mock/documents.ts';

const shown = (id: number, line: number, html: string): ShownBlock => ({ id, start: line * 10, end: line * 10 + 5, line, html });
const sent = (id: number, line: number, html: string | null): Block => ({ id, start: line * 10, end: line * 10 + 5, line, html });

const update = (from: number, to: number, blocks: Block[], shift = 0, lineShift = 0): BlocksUpdated => ({
  path: '/n.md',
  full: false,
  from,
  to,
  blocks,
  shift,
  lineShift,
});

describe('mergeBlocks', () => {
  // Blocks after the stretch move in place: each case starts from a list of its own.
  const fresh = () => [shown(0, 1, '<h1>A</h1>'), shown(1, 3, '<p>b</p>'), shown(2, 5, '<p>c</p>')];
  const before = fresh();
  const movedBy = (b: ShownBlock, bytes: number, lines: number) => ({ ...b, start: b.start + bytes, end: b.end + bytes, line: b.line + lines });

  it.each([
    {
      name: 'null html keeps the content and takes the new positions',
      payload: update(0, 1, [sent(0, 2, null)], 10, 1),
      want: [shown(0, 2, '<h1>A</h1>'), movedBy(before[1]!, 10, 1), movedBy(before[2]!, 10, 1)],
    },
    {
      name: 'a changed block replaces its entry, the blocks after it move',
      payload: update(1, 2, [sent(3, 3, '<p>b!</p>')], 1),
      want: [before[0], shown(3, 3, '<p>b!</p>'), movedBy(before[2]!, 1, 0)],
    },
    {
      name: 'an inserted block and a removed one',
      payload: update(0, 2, [sent(4, 1, '<p>new</p>'), sent(0, 3, null)], 20, 2),
      want: [shown(4, 1, '<p>new</p>'), shown(0, 3, '<h1>A</h1>'), movedBy(before[2]!, 20, 2)],
    },
    {
      name: 'the same id with new html is redrawn',
      payload: update(0, 1, [sent(0, 1, '<h1>B</h1>')]),
      want: [shown(0, 1, '<h1>B</h1>'), before[1], before[2]],
    },
    {
      name: 'an unknown id without html is empty',
      payload: update(0, 3, [sent(9, 1, null)]),
      want: [shown(9, 1, '')],
    },
    {
      name: 'an id kept from outside the stretch keeps its content',
      payload: update(1, 3, [sent(0, 3, null), sent(1, 5, null)]),
      want: [before[0], shown(0, 3, '<h1>A</h1>'), shown(1, 5, '<p>b</p>')],
    },
    { name: 'an update replacing everything by nothing empties the list', payload: update(0, 3, []), want: [] },
  ])('$name', ({ payload, want }) => {
    const list = fresh();
    const merged = mergeBlocks(list, payload);
    expect(merged).toEqual(want);
    expect(merged).not.toBe(list);
  });

  it('keeps the shown objects of unchanged blocks, so nothing redraws them, and moves those after the stretch in place', () => {
    const list = fresh();
    const same = mergeBlocks(list, update(0, 1, [sent(0, 1, '<h1>A</h1>')]));
    expect(same.every((b, i) => b === list[i])).toBe(true);
    const moved = mergeBlocks(same, update(1, 2, [sent(3, 3, '<p>b!</p>')], 1, 2));
    expect(moved[2]).toBe(list[2]);
    expect(moved[2]).toEqual(movedBy(shown(2, 5, '<p>c</p>'), 1, 2));
  });

  // A small seeded generator, so a failing sequence can be replayed.
  function random(seed: number): () => number {
    return () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed / 0x80000000;
    };
  }

  it.each([1, 2, 3, 4, 5, 6])('a mirror patched by each update equals the whole list, and says which blocks it kept (seed %i)', (seed) => {
    const rnd = random(seed);
    const pieces = ['a', ' ', '\n', '\n\n', '# h\n', '- item\n', '> q\n', '```\n', '[x]: /u\n', '---\n', 'word ', '$x^2$ ', '$$\n\\int x\n$$\n'];
    const doc = new MockDocument('/n.md', '# 标题\n\n第一段\n\n- a\n- b\n\n第二段\n');
    let mirror = normaliseBlocks(doc.allBlocks());
    for (let round = 0; round < 200; round++) {
      const length = doc.text.length;
      const start = Math.floor(rnd() * (length + 1));
      const end = rnd() < 0.3 ? Math.min(length, start + Math.floor(rnd() * 30)) : start;
      const insert = rnd() < 0.8 ? pieces[Math.floor(rnd() * pieces.length)]! : '';
      const { update: stretch } = doc.edit([{ start, end, insert }]);
      const prev = mirror;
      mirror = mergeBlocks(prev, { path: '/n.md', full: false, ...stretch });
      expect(mirror).toEqual(normaliseBlocks(doc.allBlocks()));
      // The blocks before and after the stretch are the very objects of the list before.
      const { head, tail } = keptAround(mirror, prev)!;
      expect(head + tail).toBeLessThanOrEqual(Math.min(prev.length, mirror.length));
      expect(mirror.slice(0, head).every((b, i) => b === prev[i])).toBe(true);
      expect(mirror.slice(mirror.length - tail).every((b, i) => b === prev[prev.length - tail + i])).toBe(true);
      expect(keptAround(mirror, [...prev])).toBeUndefined();
      // Whether a block of the list before is still listed, found where it can be.
      for (let i = 0; i < prev.length; i++) expect(stillListed(mirror, prev, i, prev[i]!.id)).toBe(mirror.some((b) => b.id === prev[i]!.id));
    }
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

import { describe, expect, it } from 'vitest';

import type { EntryKind, VaultEntry } from '../ipc/commands.ts';
import { currentHeading, extractHeadings } from './headings.ts';
import { entriesOf } from '../documents/testHarness.svelte.ts';
import { Listing } from './listing.ts';
import { edgeScroll, menuPosition, passedDragThreshold, resizedWidth } from './placement.ts';
import { SearchIndex, searchIndex, searchKey } from './search.ts';
import {
  buildTree,
  countContents,
  directChildren,
  fileBadge,
  findFolder,
  flattenFolderKeys,
  isValidDrop,
  visibleRows,
} from './tree.ts';

const R = '/w';
const entry = (rel: string, kind: EntryKind = rel.endsWith('.pdf') ? 'attachment' : rel.includes('.') ? 'note' : 'dir'): VaultEntry => ({
  path: `${R}/${rel}`,
  rel,
  kind,
});
const entries = (...rels: string[]) => rels.map((r) => entry(r));
const listing = (...rels: string[]) => Listing.of(entries(...rels));

const names = (rows: ReturnType<typeof visibleRows>) =>
  rows.map((r) => '  '.repeat(r.depth) + (r.type === 'dir' ? `${r.folder.name}/` : r.file.name));

describe('Listing', () => {
  it.each([
    ['a listing under one root', entries('文件夹', '文件夹/笔记 1.md', 'b.md', 'report.pdf')],
    ['an entry listed from another root', [entry('a.md'), { path: '/elsewhere/b.md', rel: 'b.md', kind: 'note' as const }, entry('c.md')]],
    ['a first entry from another root', [{ path: '/elsewhere/b.md', rel: 'b.md', kind: 'note' as const }, entry('a.md')]],
    ['a path that only ends like its rel', [entry('a.md'), { path: '/w/x/a.md', rel: 'a.md', kind: 'note' as const }]],
    ['names with the separator\'s neighbours and a dotted capital I', [entry('\u0001.md'), entry('İ/σ.md'), entry('İ', 'dir')]],
    ['an empty listing', []],
  ])('keeps every path, rel and kind of %s, in order', (_, listed: VaultEntry[]) => {
    const kept = Listing.of(listed);
    expect([kept.length, entriesOf(kept)]).toEqual([listed.length, listed]);
  });
});

describe('Listing.indexOf', () => {
  const listed = Listing.of([
    entry('a.md'),
    entry('ba.md'),
    entry('x/a.md'),
    { path: '/elsewhere/b.md', rel: 'b.md', kind: 'note' },
    entry('x'),
    entry('b.md'),
  ]);
  it.each([
    [`${R}/a.md`, 0],
    [`${R}/ba.md`, 1],
    [`${R}/x/a.md`, 2],
    ['/elsewhere/b.md', 3],
    [`${R}/x`, 4],
    [`${R}/b.md`, 5],
    [`${R}/x/`, -1],
    [`${R}/a`, -1],
    [`${R}/c.md`, -1],
    [`/other/a.md`, -1],
  ])('%s is entry %d', (path, at) => expect(listed.indexOf(path)).toBe(at));
});

describe('buildTree', () => {
  it('makes folders from paths alone, orders folders with the top-level Archive first, keeps file order', () => {
    const tree = buildTree(
      listing('Archive', 'Archive/old.md', 'a/x.md', 'a/b/y.md', 'zeta/z.md', 'Beta/q.MD', 'c.markdown', 'b.md', 'report.pdf', 'notes.zh.md'),
    );
    expect(names(visibleRows(tree, new Set()))).toEqual([
      'Archive/',
      '  old',
      'a/',
      '  b/',
      '    y',
      '  x',
      'Beta/',
      '  q',
      'zeta/',
      '  z',
      'c',
      'b',
      'report.pdf',
      'notes.zh',
    ]);
    expect(flattenFolderKeys(tree)).toEqual(['Archive/', 'a/', 'a/b/', 'Beta/', 'zeta/']);
    expect(visibleRows(tree, new Set())[0]).toMatchObject({ type: 'dir', archive: true });
  });

  it('hides what a closed folder holds, and tags Archive only at the top', () => {
    const tree = buildTree(listing('a/x.md', 'a/Archive/y.md', 'a/b/y.md'));
    expect(names(visibleRows(tree, new Set(['a/b/'])))).toEqual(['a/', '  Archive/', '    y', '  b/', '  x']);
    expect(visibleRows(tree, new Set(['a/b/'])).filter((r) => r.type === 'dir' && r.archive)).toEqual([]);
    expect(names(visibleRows(tree, new Set(['a/'])))).toEqual(['a/']);
  });

  it('counts notes and sub-folders at every level, and lists direct children files first', () => {
    const tree = buildTree(listing('a', 'a/x.md', 'a/doc.pdf', 'a/b', 'a/b/y.md', 'a/b/c', 'only', 'only/f.pdf'));
    expect(countContents(findFolder(tree, 'a/')!)).toEqual({ notes: 2, dirs: 2 });
    expect(countContents(findFolder(tree, 'only/')!)).toEqual({ notes: 0, dirs: 0 });
    expect(directChildren(R, findFolder(tree, 'a/')!)).toEqual([
      { path: `${R}/a/x.md`, isFolder: false },
      { path: `${R}/a/doc.pdf`, isFolder: false },
      { path: `${R}/a/b`, isFolder: true },
    ]);
  });
});

describe('fileBadge', () => {
  it.each([
    ['notes.zh', 'ZH'],
    ['report.pdf', 'P'],
    ['report.PDF', 'P'],
    ['old.docx', 'W'],
    ['old.doc', 'W'],
    ['copy.md', 'MD'],
    ['copy.markdown', 'MD'],
    ['v1.2.final', 'FI'],
    ['plain', null],
    ['.hidden', null],
    ['ends.', null],
  ])('%s → %s', (name, badge) => expect(fileBadge(name)).toBe(badge));
});

describe('drop targets', () => {
  const note = { folderKey: null, parent: 'a/' };
  const folder = { folderKey: 'a/b/', parent: 'a/' };
  it.each([
    [note, '', true],
    [note, 'a/', false],
    [note, 'c/', true],
    [folder, 'a/', false],
    [folder, 'a/b/', false],
    [folder, 'a/b/c/', false],
    [folder, 'a/bc/', true],
    [folder, '', true],
  ])('%j onto %j: %s', (item, target, valid) => expect(isValidDrop(item, target)).toBe(valid));
});

describe('placement', () => {
  const win = { width: 1200, height: 800 };
  it('puts the menu beside the pointer, above it near the bottom, and never off the window', () => {
    expect(menuPosition({ x: 300, y: 100 }, { width: 140, height: 160 }, win)).toEqual({ x: 178, y: 114 });
    expect(menuPosition({ x: 300, y: 700 }, { width: 140, height: 160 }, win)).toEqual({ x: 178, y: 534 });
    expect(menuPosition({ x: 300, y: 120 }, { width: 100, height: 700 }, { width: 1200, height: 720 })).toEqual({ x: 186, y: 12 });
    expect(menuPosition({ x: 300, y: 50 }, { width: 100, height: 900 }, win)).toEqual({ x: 186, y: 8 });
  });

  it('starts a drag at 6 px and scrolls near the edges', () => {
    expect(passedDragThreshold({ x: 0, y: 0 }, { x: 5, y: 0 })).toBe(false);
    expect(passedDragThreshold({ x: 0, y: 0 }, { x: 6, y: 0 })).toBe(true);
    expect(passedDragThreshold({ x: 0, y: 0 }, { x: 4, y: 5 })).toBe(true);
    expect(edgeScroll(110, 100, 500)).toBeCloseTo(-10.8);
    expect(edgeScroll(300, 100, 500)).toBe(0);
    expect(edgeScroll(490, 100, 500)).toBeCloseTo(10.8);
  });

  it('clamps a resized panel', () => {
    expect(resizedWidth(232, 300, 1000, { min: 150, max: 534 })).toBe(534);
    expect(resizedWidth(232, 300, 250, { min: 150, max: 534 })).toBe(182);
    expect(resizedWidth(170, 300, 0, { min: 120, max: 391 })).toBe(120);
  });
});

describe('extractHeadings', () => {
  const h = (text: string) => extractHeadings(text).map((x) => [x.level, x.text, x.line]);
  it.each([
    ['# Title ##', [[1, 'Title', 1]]],
    ['#Word\n#######\n## two\n###### six', [[2, 'two', 3], [6, 'six', 4]]],
    ['para\n# \n===', []],
    ['Text line\n===', [[1, 'Text line', 1]]],
    ['first\nsecond\n---', [[2, 'first second', 1]]],
    ['\n---\nafter', []],
    ['- item\n---', [[2, '- item', 1]]],
    ['---\ntitle: x\n---\n# Real', [[2, 'title: x', 2], [1, 'Real', 4]]],
    ['````\n```\n# not\n````\n# yes', [[1, 'yes', 5]]],
    ['```\n```js\n# inside\n```\n# out', [[1, 'out', 5]]],
    ['~~~\n```\n# inside\n~~~\n# out', [[1, 'out', 5]]],
    ['   # three spaces\n    # four spaces', [[1, 'three spaces', 1]]],
    ['\u3000# 全角空格', [[1, '全角空格', 1]]],
    ['> quote\n---', [[2, '> quote', 1]]],
    ['a\n***\n===', []],
    ['a\n\tb\n==', [[1, 'a b', 1]]],
  ])('%j', (text, expected) => expect(h(text)).toEqual(expected));

  it('marks the heading the cursor is in', () => {
    const headings = extractHeadings('\n\n\n\n# A\n\n\n\n# B');
    expect([3, 5, 8, 9, 20].map((line) => currentHeading(headings, line))).toEqual([-1, 0, 0, 1, 1]);
  });
});

describe('note search', () => {
  const index = new SearchIndex(listing('Archive', 'Archive/old.md', 'archer.md', 'Notes/ARCH.pdf', 'other.md'));
  const rels = (found: number[]) => found.map((i) => index.listing.rel(i));
  it('matches the path in any case, every kind, in listing order', () => {
    expect(rels(index.results('  ARCH '))).toEqual(['Archive', 'Archive/old.md', 'archer.md', 'Notes/ARCH.pdf']);
    expect(index.results('   ')).toEqual([]);
  });

  it('builds one index for each listing', () => {
    const listed = listing('a.md', 'b.md');
    expect(searchIndex(listed)).toBe(searchIndex(listed));
    expect(searchIndex(listing('a.md', 'b.md'))).not.toBe(searchIndex(listed));
  });

  // The definition itself, against random listings and queries typed key by
  // key into one index: capitals, CJK, a final sigma, a dotted capital I that
  // lowers to two characters, the separator's own neighbours.
  it('gives what the plain definition gives', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
    const pick = <T>(from: readonly T[]) => from[Math.floor(random() * from.length)]!;
    const letters = ['a', 'B', 'c', '文', '件', 'Σ', 'ς', 'İ', 'i', ' ', '.', '/', '-', '\u0001'];
    const word = (max: number) => Array.from({ length: 1 + Math.floor(random() * max) }, () => pick(letters)).join('');
    const plain = (entries: VaultEntry[], input: string) => {
      const query = input.trim().toLowerCase();
      return query === '' ? [] : entries.filter((e) => e.rel.toLowerCase().includes(query));
    };
    for (let round = 0; round < 40; round++) {
      const entries = Array.from({ length: Math.floor(random() * 30) }, () =>
        entry(Array.from({ length: 1 + Math.floor(random() * 3) }, () => word(6)).join('/'), pick(['note', 'attachment', 'dir'] as const)),
      );
      const index = new SearchIndex(Listing.of(entries));
      for (let q = 0; q < 12; q++) {
        const from = entries.length > 0 && random() < 0.7 ? pick(entries).rel : word(4);
        const start = Math.floor(random() * from.length);
        const typed = from.slice(start, start + 1 + Math.floor(random() * 5));
        const cased = [...typed].map((c) => (random() < 0.5 ? c.toUpperCase() : c)).join('');
        for (let end = 1; end <= cased.length; end++) {
          const input = (random() < 0.2 ? ' ' : '') + cased.slice(0, end) + (random() < 0.2 ? ' ' : '');
          const found = index.results(input).map((i) => index.listing.entry(i));
          expect(found, JSON.stringify({ rels: entries.map((e) => e.rel), input })).toEqual(plain(entries, input));
        }
      }
    }
  });

  it.each([
    ['ArrowDown', 0, 3, { type: 'select', index: 1 }],
    ['ArrowDown', 2, 3, { type: 'select', index: 2 }],
    ['ArrowUp', 0, 3, { type: 'select', index: 0 }],
    ['Enter', 1, 3, { type: 'open', index: 1 }],
    ['Enter', 7, 3, { type: 'open', index: 0 }],
    ['Enter', 0, 0, { type: 'none' }],
    ['Escape', 0, 3, { type: 'close' }],
  ])('%s at %d of %d', (key, selected, count, outcome) => expect(searchKey(key, selected, count)).toEqual(outcome));
});

import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';

import { loadSettings, persistSettings } from './settings.svelte.ts';
import { createPrefStorage, OUTLINE_WIDTH, TREE_WIDTH, type PrefBackend } from './storage.ts';
import { MemoryStorage } from './memoryStorage.ts';

/** Web Storage in memory, keys in insertion order. */
const throwing: PrefBackend = {
  get length(): number {
    throw new Error('SecurityError');
  },
  key: () => {
    throw new Error('SecurityError');
  },
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
  removeItem: () => {
    throw new Error('SecurityError');
  },
};

describe('stored value → effective value', () => {
  const storage = (items: Record<string, string>) => createPrefStorage(() => new MemoryStorage(items));

  it.each([
    ['editorFs', '30', 16, 30], // out of the steps' range: used until the next step
    ['editorFs', 'abc', 16, 16], // not JSON
    ['editorFs', '"18"', 16, 16], // another JSON type
    ['lineNums', 'true', false, true],
    ['schemePref', '"system"', 'light', 'system'],
    ['exportDir', '""', '', ''],
  ])('%s stored as %s reads as expected', (name, text, fallback, expected) => {
    expect(storage({ [`quillnest-${name}`]: text }).loadPref(name, fallback)).toBe(expected);
  });

  it.each([
    [undefined, 232],
    ['abc', 232],
    ['Infinity', 232],
    ['900', 534],
    ['100', 150],
    ['300.5', 300.5],
  ])('tree width stored as %s gives %d', (text, width) => {
    const items: Record<string, string> = text === undefined ? {} : { 'quillnest-treeW': text };
    expect(storage(items).loadWidth(TREE_WIDTH)).toBe(width);
  });

  it('clamps the outline width into 120..391', () => {
    expect(storage({ 'quillnest-outlineW': '50' }).loadWidth(OUTLINE_WIDTH)).toBe(120);
    expect(storage({ 'quillnest-outlineW': '1000' }).loadWidth(OUTLINE_WIDTH)).toBe(391);
  });

  it.each([
    [undefined, true],
    ['0', false],
    ['1', true],
    ['false', true], // only "0" switches off
  ])('an on-unless-zero switch stored as %s reads %s', (text, on) => {
    const items: Record<string, string> = text === undefined ? {} : { 'quillnest-anon-stats': text };
    expect(storage(items).readOnUnlessZero('quillnest-anon-stats')).toBe(on);
  });
});

describe('legacy keys', () => {
  it.each([
    ['copies an old key whose new one is absent', { 'inkstone-treeW': '300' }, { 'quillnest-treeW': '300' }],
    [
      'keeps a new key that holds a value',
      { 'quillnest-treeW': '250', 'inkstone-treeW': '300' },
      { 'quillnest-treeW': '250' },
    ],
    [
      'copies over a new key holding empty text',
      { 'quillnest-last': '', 'inkstone-last': '/a.md' },
      { 'quillnest-last': '/a.md' },
    ],
    ['leaves other keys alone', { 'other-x': '1', 'inkstone-': 'v' }, { 'other-x': '1', 'quillnest-': 'v' }],
  ])('%s', (_, before, after) => {
    const backend = new MemoryStorage(before);
    createPrefStorage(() => backend).migrateLegacyKeys();
    expect(Object.fromEntries(backend.items)).toEqual(after);
  });

  it('stops at a storage failure; the keys handled so far stay handled', () => {
    const backend = new MemoryStorage({ 'inkstone-a': '1', 'inkstone-b': '2' });
    let removals = 0;
    const failing = Object.assign(Object.create(backend) as MemoryStorage, {
      removeItem(k: string) {
        if (++removals === 2) throw new Error('SecurityError');
        backend.removeItem(k);
      },
    });
    createPrefStorage(() => failing).migrateLegacyKeys();
    expect(Object.fromEntries(backend.items)).toEqual({ 'inkstone-b': '2', 'quillnest-a': '1', 'quillnest-b': '2' });
  });
});

describe('the settings store', () => {
  it('starts with every default on a storage that throws on every call', () => {
    const storage = createPrefStorage(() => throwing);
    const cleanup = $effect.root(() => {
      const settings = loadSettings(storage);
      persistSettings(settings, storage);
      expect(settings).toMatchObject({ schemePref: 'light', editorFs: 16, treeOpen: true, treeW: 232, outlineW: 170 });
      settings.editorFs = 17;
      flushSync();
    });
    cleanup();
    // The storage getter itself may throw, too.
    expect(
      loadSettings(
        createPrefStorage(() => {
          throw new Error('SecurityError');
        }),
      ).lineWrap,
    ).toBe(true);
  });

  it('migrates before reading, writes each value at start and once per change', () => {
    const backend = new MemoryStorage({ 'inkstone-editorFs': '18', 'quillnest-lineNums': 'not json' });
    const storage = createPrefStorage(() => backend);
    const cleanup = $effect.root(() => {
      const settings = loadSettings(storage);
      expect(settings.editorFs).toBe(18);
      persistSettings(settings, storage);
      flushSync();
      expect(backend.getItem('quillnest-lineNums')).toBe('false');
      expect(backend.writes).toHaveLength(14);
      backend.writes = [];
      settings.editorFs = 19;
      settings.treeOpen = false;
      flushSync();
      expect(backend.writes).toEqual(['quillnest-editorFs', 'quillnest-treeOpen']);
      expect([backend.getItem('quillnest-editorFs'), backend.getItem('quillnest-treeOpen')]).toEqual(['19', '0']);
    });
    cleanup();
  });
});

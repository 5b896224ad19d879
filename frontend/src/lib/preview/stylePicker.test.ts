import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PREVIEW_STYLES } from './catalogue.ts';
import { FAVOURITES_KEY, GROUPS_KEY, StylePickerState, loadFavourites, loadGroups } from './stylePicker.svelte.ts';
import type { PickerStorage } from './stylePicker.svelte.ts';
import { createPrefStorage } from '../prefs/storage.ts';

function memoryStorage(initial: Record<string, string> = {}): PickerStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, readText: (k) => data[k] ?? null, writeText: (k, v) => void (data[k] = v) };
}

const MINUTE = 60_000;

describe('calling the picker up', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_700_000_000_000);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('shows the button for 2.6 s on the first click, not again ten minutes later, again after sixteen', () => {
    const picker = new StylePickerState(memoryStorage());
    picker.summon(1);
    expect(picker.shown).toBe(true);
    vi.advanceTimersByTime(2_599);
    expect(picker.shown).toBe(true);
    vi.advanceTimersByTime(1);
    expect(picker.shown).toBe(false);

    vi.advanceTimersByTime(10 * MINUTE);
    picker.summon(2);
    expect(picker.shown).toBe(false);

    vi.advanceTimersByTime(6 * MINUTE);
    picker.summon(3);
    expect(picker.shown).toBe(true);
  });

  it('ignores a count of zero and a count it has seen', () => {
    const picker = new StylePickerState(memoryStorage());
    picker.summon(0);
    expect(picker.shown).toBe(false);
    picker.summon(4);
    vi.advanceTimersByTime(16 * MINUTE);
    picker.summon(4);
    expect(picker.shown).toBe(false);
  });

  it('within the window shows near the pointer and hides 180 ms after it leaves, unless the list is open', () => {
    const picker = new StylePickerState(memoryStorage());
    picker.enterZone();
    expect(picker.shown).toBe(false);
    picker.summon(1);
    vi.advanceTimersByTime(5_000);
    picker.enterZone();
    expect(picker.shown).toBe(true);
    picker.leaveZone();
    vi.advanceTimersByTime(179);
    expect(picker.shown).toBe(true);
    vi.advanceTimersByTime(1);
    expect(picker.shown).toBe(false);

    picker.enterZone();
    picker.openList();
    picker.leaveZone();
    vi.advanceTimersByTime(1_000);
    expect(picker.shown && picker.open).toBe(true);
    picker.dismiss();
    expect(picker.shown || picker.open).toBe(false);
  });

  it('an open list outlives the auto-hide, and the pending timers die with the picker', () => {
    const picker = new StylePickerState(memoryStorage());
    picker.summon(1);
    picker.openList();
    vi.advanceTimersByTime(3_000);
    expect(picker.shown).toBe(true);
    picker.dismiss();
    picker.summon(2);
    picker.destroy();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('favourites and groups', () => {
  it('lists starred styles in catalogue order and stores them in starring order', () => {
    const storage = memoryStorage();
    const picker = new StylePickerState(storage);
    expect(picker.groups.map((g) => g.label)).toEqual(['文档', '视觉', '行业']);
    picker.toggleFavourite('magazine');
    picker.toggleFavourite('github');
    const favourites = picker.groups[0]!;
    expect([favourites.label, favourites.open, favourites.styles.map((s) => s.id)]).toEqual(['喜好', true, ['github', 'magazine']]);
    expect(JSON.parse(storage.data[FAVOURITES_KEY]!)).toEqual(['magazine', 'github']);
    picker.toggleFavourite('magazine');
    expect(JSON.parse(storage.data[FAVOURITES_KEY]!)).toEqual(['github']);
  });

  it('groups open and close, and the state is stored at once', () => {
    const storage = memoryStorage();
    const picker = new StylePickerState(storage);
    picker.toggleGroup('visual');
    expect(picker.groups.find((g) => g.id === 'visual')).toMatchObject({ open: true, count: 8 });
    expect(JSON.parse(storage.data[GROUPS_KEY]!)).toEqual({ favorites: true, doc: false, visual: true, industry: false });
  });

  it.each([
    [undefined, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["github","nope",3,"github","glass"]', ['github', 'glass']],
  ])('stored favourites %s read as %j', (stored, want) => {
    expect(loadFavourites(memoryStorage(stored === undefined ? {} : { [FAVOURITES_KEY]: stored }))).toEqual(want);
  });

  it.each([
    [undefined, { favorites: true, doc: false, visual: false, industry: false }],
    ['[true]', { favorites: true, doc: false, visual: false, industry: false }],
    ['{"doc":true,"favorites":false,"x":true,"visual":"yes"}', { favorites: false, doc: true, visual: false, industry: false }],
  ])('stored groups %s read as %j', (stored, want) => {
    expect(loadGroups(memoryStorage(stored === undefined ? {} : { [GROUPS_KEY]: stored }))).toEqual(want);
  });

  it('a storage that throws still gives a working picker', () => {
    const broken = createPrefStorage(() => {
      throw new Error('denied');
    });
    const picker = new StylePickerState(broken);
    picker.toggleFavourite('paper');
    expect(picker.favourites).toEqual(['paper']);
  });

  it('the catalogue holds 26 styles with unique ids', () => {
    expect(new Set(PREVIEW_STYLES.map((s) => s.id)).size).toBe(26);
  });
});

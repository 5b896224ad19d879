// The style picker's state: called up by clicks into the preview at most once
// every fifteen minutes, shown near the pointer within that window, with the
// starred styles and the open groups kept in storage.
import { PICKER_GROUPS, PREVIEW_STYLES } from './catalogue.ts';
import type { PickerGroupId, PreviewStyle } from './catalogue.ts';
import type { PrefStorage } from '../prefs/storage.ts';

export const SUMMON_WINDOW_MS = 900_000;
export const AUTO_HIDE_MS = 2_600;
export const LEAVE_HIDE_MS = 180;

export const FAVOURITES_KEY = 'quillnest-style-favorites';
export const GROUPS_KEY = 'quillnest-style-groups';

/** The stored texts, read and written without throwing (the preferences storage). */
export type PickerStorage = Pick<PrefStorage, 'readText' | 'writeText'>;

export interface PickerClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const pageClock: PickerClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export interface ShownGroup {
  id: PickerGroupId;
  label: string;
  count: number;
  open: boolean;
  styles: PreviewStyle[];
}

function readJson(storage: PickerStorage, key: string): unknown {
  const text = storage.readText(key);
  try {
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

const knownIds = new Set(PREVIEW_STYLES.map((s) => s.id));

/** Stored favourites in starring order; unknown ids are dropped. */
export function loadFavourites(storage: PickerStorage): string[] {
  const stored = readJson(storage, FAVOURITES_KEY);
  if (!Array.isArray(stored)) return [];
  return [...new Set(stored.filter((id): id is string => typeof id === 'string' && knownIds.has(id)))];
}

/** Which groups are open: the stored object laid over the defaults. */
export function loadGroups(storage: PickerStorage): Record<PickerGroupId, boolean> {
  const open = Object.fromEntries(PICKER_GROUPS.map((g) => [g.id, g.openByDefault])) as Record<PickerGroupId, boolean>;
  const stored = readJson(storage, GROUPS_KEY);
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
    for (const [id, value] of Object.entries(stored)) if (id in open && typeof value === 'boolean') open[id as PickerGroupId] = value;
  }
  return open;
}

export class StylePickerState {
  shown = $state(false);
  open = $state(false);
  favourites = $state<string[]>([]);
  groupsOpen = $state<Record<PickerGroupId, boolean>>({ favorites: true, doc: false, visual: false, industry: false });

  private windowEnd = 0;
  private lastSummon = 0;
  private autoHide: unknown = null;
  private leave: unknown = null;

  constructor(
    private readonly storage: PickerStorage,
    private readonly clock: PickerClock = pageClock,
  ) {
    this.favourites = loadFavourites(storage);
    this.groupsOpen = loadGroups(storage);
  }

  /** The list's groups, top to bottom; favourites only when some style is starred. */
  get groups(): ShownGroup[] {
    const starred = new Set(this.favourites);
    return PICKER_GROUPS.map((g) => {
      const styles = PREVIEW_STYLES.filter((s) => (g.id === 'favorites' ? starred.has(s.id) : s.group === g.id));
      return { id: g.id, label: g.label, count: styles.length, open: this.groupsOpen[g.id], styles };
    }).filter((g) => g.id !== 'favorites' || g.count > 0);
  }

  /** A new value of the preview's click counter. */
  summon(count: number): void {
    if (count === 0 || count === this.lastSummon) return;
    this.lastSummon = count;
    const now = this.clock.now();
    if (this.windowEnd > now) return;
    this.windowEnd = now + SUMMON_WINDOW_MS;
    this.shown = true;
    this.cancel('autoHide');
    this.autoHide = this.clock.setTimeout(() => {
      this.autoHide = null;
      if (!this.open) this.shown = false;
    }, AUTO_HIDE_MS);
  }

  enterZone(): void {
    this.cancel('leave');
    if (this.windowEnd > this.clock.now()) {
      this.shown = true;
      this.cancel('autoHide');
    }
  }

  /** The pointer left the zone or the open list. */
  leaveZone(): void {
    this.cancel('leave');
    this.leave = this.clock.setTimeout(() => {
      this.leave = null;
      if (!this.open) this.shown = false;
    }, LEAVE_HIDE_MS);
  }

  enterList(): void {
    this.cancel('leave');
  }

  /** The pointer entered the button, or clicked it. */
  openList(): void {
    if (this.open) return;
    this.open = true;
    this.shown = true;
    this.cancel('autoHide');
  }

  /** A click elsewhere in the window, or Escape. */
  dismiss(): void {
    if (!this.open) return;
    this.open = false;
    this.shown = false;
  }

  toggleFavourite(id: string): void {
    this.favourites = this.favourites.includes(id) ? this.favourites.filter((f) => f !== id) : [...this.favourites, id];
    this.storage.writeText(FAVOURITES_KEY, JSON.stringify(this.favourites));
  }

  toggleGroup(id: PickerGroupId): void {
    this.groupsOpen = { ...this.groupsOpen, [id]: !this.groupsOpen[id] };
    this.storage.writeText(GROUPS_KEY, JSON.stringify(this.groupsOpen));
  }

  destroy(): void {
    this.cancel('autoHide');
    this.cancel('leave');
  }

  private cancel(which: 'autoHide' | 'leave'): void {
    if (this[which] !== null) this.clock.clearTimeout(this[which]);
    this[which] = null;
  }
}

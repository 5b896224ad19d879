// The front-end's own settings in the page's local storage, every key
// beginning with "quillnest-". Storage may be missing, full or throwing on
// every call: reads then give their defaults and writes are dropped, so
// nothing depends on a write having succeeded.

export const PREFIX = 'quillnest-';
export const LEGACY_PREFIX = 'inkstone-';

/** The part of the Web Storage interface this module uses. */
export interface PrefBackend {
  readonly length: number;
  key(index: number): string | null;
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface WidthLimits {
  key: string;
  fallback: number;
  min: number;
  max: number;
}

// The limits are 2.3 times the defaults, rounded to whole pixels.
export const TREE_WIDTH: WidthLimits = { key: 'quillnest-treeW', fallback: 232, min: 150, max: Math.round(232 * 2.3) };
export const OUTLINE_WIDTH: WidthLimits = { key: 'quillnest-outlineW', fallback: 170, min: 120, max: Math.round(170 * 2.3) };

const jsonType = (v: unknown) => (Array.isArray(v) ? 'array' : v === null ? 'null' : typeof v);

/** `source` answers the storage, or throws when the page has none. */
export function createPrefStorage(source: () => PrefBackend | null | undefined) {
  function readText(key: string): string | null {
    try {
      return source()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  function writeText(key: string, value: string): void {
    try {
      source()?.setItem(key, value);
    } catch {
      // full or unavailable: the value lives in memory only
    }
  }

  function removeText(key: string): void {
    try {
      source()?.removeItem(key);
    } catch {
      // as above
    }
  }

  /**
   * The JSON value under "quillnest-" + name; absent, unparsable or of
   * another JSON type than the default gives the default. The range is
   * not checked: a stored size outside the steps' limits stays until the
   * next step clamps it.
   */
  function loadPref<T>(name: string, fallback: T): T {
    const text = readText(PREFIX + name);
    if (text === null) return fallback;
    try {
      const value: unknown = JSON.parse(text);
      return jsonType(value) === jsonType(fallback) ? (value as T) : fallback;
    } catch {
      return fallback;
    }
  }

  function storePref(name: string, value: unknown): void {
    writeText(PREFIX + name, JSON.stringify(value));
  }

  /** A width in pixels: absent or not a finite number gives the default; otherwise clamped. */
  function loadWidth({ key, fallback, min, max }: WidthLimits): number {
    const text = readText(key);
    if (text === null) return fallback;
    const n = Number(text);
    return Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : fallback;
  }

  function saveWidth(key: string, value: number): void {
    writeText(key, String(value));
  }

  /** A switch stored as "0" for off: any other value, an absent key or a failure mean on. */
  function readOnUnlessZero(key: string): boolean {
    return readText(key) !== '0';
  }

  /** A confirmation stored as "1"; anything else means not given. */
  function readConfirmed(key: string): boolean {
    return readText(key) === '1';
  }

  /**
   * Copies every "inkstone-" key to its "quillnest-" counterpart (unless
   * that already holds a non-empty text) and removes the old key. Runs
   * before any preference is read; a storage failure ends it where it is.
   */
  function migrateLegacyKeys(): void {
    try {
      const storage = source();
      if (!storage) return;
      const legacy: string[] = [];
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key?.startsWith(LEGACY_PREFIX)) legacy.push(key);
      }
      for (const old of legacy) {
        const value = storage.getItem(old);
        const key = PREFIX + old.slice(LEGACY_PREFIX.length);
        const current = storage.getItem(key);
        if (value !== null && (current === null || current === '')) storage.setItem(key, value);
        storage.removeItem(old);
      }
    } catch {
      // keys handled so far stay handled
    }
  }

  return {
    readText,
    writeText,
    removeText,
    loadPref,
    storePref,
    loadWidth,
    saveWidth,
    readOnUnlessZero,
    readConfirmed,
    migrateLegacyKeys,
  };
}

export type PrefStorage = ReturnType<typeof createPrefStorage>;

/** The page's local storage; reaching it may itself throw. */
export const prefStorage: PrefStorage = createPrefStorage(() => globalThis.localStorage);

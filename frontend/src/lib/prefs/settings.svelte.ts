// The stored settings of the app as one rune store: read once at start,
// each written back once then (so a text that could not be read gives way
// to the default) and again on every change.

import { OUTLINE_WIDTH, TREE_WIDTH, type PrefStorage } from './storage.ts';

export type SchemePref = 'light' | 'dark' | 'system';
export type FmtMode = 'edge' | 'bubble' | 'slide' | 'kbd';

/** The settings stored as JSON under "quillnest-" + name, with their defaults. */
export const SETTING_DEFAULTS = {
  schemePref: 'light' as SchemePref,
  lineNums: false,
  lineWrap: true,
  livePreview: true,
  smartPasteCode: true,
  fmtMode: 'edge' as FmtMode,
  /** Empty: the folder "exports" in the workspace root. */
  exportDir: '',
  /** Empty: web page; "swiss-deck": slide deck. */
  exportTheme: '',
  reopenLast: true,
  editorFs: 16,
};

export type SettingName = keyof typeof SETTING_DEFAULTS;

export type Settings = typeof SETTING_DEFAULTS & {
  treeOpen: boolean;
  treeW: number;
  outlineW: number;
};

const TREE_OPEN_KEY = 'quillnest-treeOpen';

/** Migrates the legacy keys, then reads every setting. */
export function loadSettings(storage: PrefStorage): Settings {
  storage.migrateLegacyKeys();
  const stored = Object.fromEntries(
    Object.entries(SETTING_DEFAULTS).map(([name, fallback]) => [name, storage.loadPref(name, fallback)]),
  ) as typeof SETTING_DEFAULTS;
  const settings: Settings = $state({
    ...stored,
    treeOpen: storage.readOnUnlessZero(TREE_OPEN_KEY),
    treeW: storage.loadWidth(TREE_WIDTH),
    outlineW: storage.loadWidth(OUTLINE_WIDTH),
  });
  return settings;
}

/**
 * Writes each setting now and after each change of it. Call it while a
 * component initialises (its effects end with the component), or inside
 * `$effect.root`.
 */
export function persistSettings(settings: Settings, storage: PrefStorage): void {
  for (const name of Object.keys(SETTING_DEFAULTS) as SettingName[]) {
    $effect(() => storage.storePref(name, settings[name]));
  }
  $effect(() => storage.writeText(TREE_OPEN_KEY, settings.treeOpen ? '1' : '0'));
  $effect(() => storage.saveWidth(TREE_WIDTH.key, settings.treeW));
  $effect(() => storage.saveWidth(OUTLINE_WIDTH.key, settings.outlineW));
}

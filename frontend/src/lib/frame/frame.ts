// The rules of the main window's frame, free of Svelte and the DOM: view
// modes, zen, the colour scheme, text size, reading fonts, sizes and the
// status bar's reading of the current document.

export type ViewMode = 'split' | 'editor' | 'preview';
export type Scheme = 'light' | 'dark';

/** split → editor → preview → split. */
export function nextViewMode(mode: ViewMode): ViewMode {
  return mode === 'split' ? 'editor' : mode === 'editor' ? 'preview' : 'split';
}

/** The divider's button: editor ↔ split; from preview it goes to editor. */
export function dividerViewMode(mode: ViewMode): ViewMode {
  return mode === 'editor' ? 'split' : 'editor';
}

export const GRID_COLUMNS: Record<ViewMode, string> = {
  split: 'minmax(0, 1fr) 1px minmax(0, 1fr)',
  editor: 'minmax(0, 1fr) 1px 0px',
  preview: '0px 0px minmax(0, 1fr)',
};

export const VIEW_MODE_TITLE: Record<ViewMode, string> = {
  split: '收起预览',
  editor: '只看预览',
  preview: '回到分栏',
};

/** What zen changes, remembered so that leaving it puts them back. */
export interface ZenMemory {
  viewMode: ViewMode;
  tabsCollapsed: boolean;
  focusMode: boolean;
  livePreview: boolean;
}

/** The values in force while zen lasts. */
export function zenValues(before: ZenMemory): ZenMemory {
  return {
    viewMode: before.viewMode === 'preview' ? 'preview' : 'editor',
    tabsCollapsed: true,
    focusMode: true,
    livePreview: true,
  };
}

/** "system" follows the operating system; anything but "dark" reads as light. */
export function effectiveScheme(pref: string, systemDark: boolean): Scheme {
  if (pref === 'system') return systemDark ? 'dark' : 'light';
  return pref === 'dark' ? 'dark' : 'light';
}

/** The preference a toggle sets: the other scheme, leaving "system". */
export function toggledScheme(effective: Scheme): Scheme {
  return effective === 'dark' ? 'light' : 'dark';
}

export const TEXT_SIZE_MIN = 14;
export const TEXT_SIZE_MAX = 20;

/** One step of the text size, clamped (a stored size outside the range comes back into it). */
export function stepTextSize(size: number, delta: -1 | 1): number {
  return Math.min(TEXT_SIZE_MAX, Math.max(TEXT_SIZE_MIN, size + delta));
}

/** "1 KB" below 1024 KiB (rounded), else MiB with one decimal. */
export function formatSize(bytes: number): string {
  const kib = bytes / 1024;
  return kib < 1024 ? `${Math.round(kib)} KB` : `${(kib / 1024).toFixed(1)} MB`;
}

/** The export toast: path, size and, when there are any, the number of warnings. */
export function exportedToast(path: string, bytes: number, warnings: number): string {
  return `已导出：${path} · ${formatSize(bytes)}${warnings > 0 ? ` · ${warnings} 条警告` : ''}`;
}

/** The text after the last "/". */
export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** Outside: a known root that the path does not lie under. */
export function isOutsideWorkspace(path: string | null, root: string): boolean {
  return path !== null && root !== '' && !path.startsWith(root + '/');
}

export function isArchived(path: string | null, root: string): boolean {
  return path !== null && root !== '' && path.startsWith(root + '/Archive/');
}

export type SaveState = 'typing' | 'saving' | 'saved';

/** The save dot's class and title. */
export function saveDot(
  path: string | null,
  state: SaveState,
  savedAt: string,
  typedWithoutDocument: boolean,
): { state: SaveState; title: string } {
  const shown: SaveState = path === null ? (typedWithoutDocument ? 'typing' : 'saved') : state;
  const title =
    shown === 'typing' ? '未保存' : shown === 'saving' ? '正在保存…' : savedAt ? `已保存 ${savedAt}` : '已保存';
  return { state: shown, title };
}

/** What the status bar shows of the current document (the documents flow keeps it). */
export interface DocumentStatus {
  path: string | null;
  /** Workspace root; empty until the native side told it. */
  root: string;
  saveState: SaveState;
  /** Local time of the last save, "HH:MM", or empty. */
  savedAt: string;
  /** Text typed while no document is open. */
  typedWithoutDocument: boolean;
  cursor: { line: number; col: number };
  /** The character count as shown, digits grouped. */
  chars: string;
}

export const NO_DOCUMENT: DocumentStatus = {
  path: null,
  root: '',
  saveState: 'saved',
  savedAt: '',
  typedWithoutDocument: false,
  cursor: { line: 1, col: 1 },
  chars: '0',
};

const DOUBLE_PRESS_MS = 400;

/**
 * Tells a press on the drag strip that completes a double press. The page
 * counts them itself: once a press has handed the pointer to the window
 * manager's move, the page never sees the click that would follow.
 */
export function createDoublePress(now: () => number = () => performance.now()) {
  let last = -Infinity;
  return (): boolean => {
    const t = now();
    const double = t - last < DOUBLE_PRESS_MS;
    last = double ? -Infinity : t;
    return double;
  };
}

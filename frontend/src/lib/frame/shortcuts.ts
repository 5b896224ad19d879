// The menu's accelerators, taken by the page. The native menu shows them as
// labels only, so that a shortcut reaches the page behind the keys typed
// before it, in order, and acts once those keys are in their note.

export interface Accelerator {
  /** The menu action's id. */
  id: string;
  /** With Ctrl: a lower-case letter or "\\". */
  key: string;
  shift: boolean;
}

export const ACCELERATORS: readonly Accelerator[] = [
  { id: 'quit', key: 'q', shift: false },
  { id: 'new', key: 'n', shift: false },
  { id: 'open', key: 'o', shift: false },
  { id: 'save', key: 's', shift: false },
  { id: 'export', key: 'e', shift: false },
  { id: 'close-tab', key: 'w', shift: false },
  { id: 'undo', key: 'z', shift: false },
  { id: 'redo', key: 'z', shift: true },
  { id: 'search', key: 'k', shift: false },
  { id: 'cycle-view', key: '\\', shift: false },
  { id: 'zen', key: 'f', shift: true },
];

/** Actions a text field outside the editor keeps for itself: its own undo. */
const FIELD_OWN = new Set(['undo', 'redo']);

export type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey' | 'isComposing'>;

/** The accelerator key a press names: its character, or the key's place on a layout without Latin letters. */
function acceleratorKey(e: KeyPress): string {
  const typed = e.key.length === 1 ? e.key.toLowerCase() : '';
  if (/^[a-z\\]$/.test(typed)) return typed;
  if (/^Key[A-Z]$/.test(e.code)) return e.code.slice(3).toLowerCase();
  if (e.code === 'Backslash') return '\\';
  return '';
}

/** The menu action a key press raises, or null; `inField`: the focus is in a text field other than the editor. */
export function shortcutAction(e: KeyPress, inField = false): string | null {
  if (!e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return null;
  const key = acceleratorKey(e);
  const id = ACCELERATORS.find((a) => a.key === key && a.shift === e.shiftKey)?.id ?? null;
  return id !== null && inField && FIELD_OWN.has(id) ? null : id;
}

/**
 * Takes a shortcut before anything under the window sees it (the editor's
 * own undo would run twice) and raises its menu action.
 */
export function takeShortcut(e: KeyboardEvent, run: (id: string) => void): void {
  const target = e.target instanceof Element ? e.target : null;
  const inField = target !== null && target.closest('input, textarea, [contenteditable]') !== null && target.closest('.cm-editor') === null;
  const id = shortcutAction(e, inField);
  if (id === null) return;
  e.preventDefault();
  e.stopPropagation();
  run(id);
}

// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { ACCELERATORS, shortcutAction, takeShortcut, type KeyPress } from './shortcuts.ts';

const press = (key: string, more: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: /^[a-z]$/i.test(key) ? `Key${key.toUpperCase()}` : '',
  ctrlKey: true,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  isComposing: false,
  ...more,
});

describe('the accelerators the page takes', () => {
  it('are the native menu\'s, item for item', () => {
    const source = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '../../../../quillnest-app/src/lib/shell/menu_items.cpp'), 'utf8');
    const native = [...source.matchAll(/own\("([\w-]+)", "[^"]*", "CmdOrCtrl\+(Shift\+)?(.+?)"\)/g)].map(([, id, shift, key]) => ({
      id: id!,
      key: key === '\\\\' ? '\\' : key!.toLowerCase(),
      shift: shift !== undefined,
    }));
    expect(native.length).toBeGreaterThan(5);
    expect([...ACCELERATORS].sort((a, b) => a.id.localeCompare(b.id))).toEqual(native.sort((a, b) => a.id.localeCompare(b.id)));
  });

  it.each<[string, KeyPress, boolean, string | null]>([
    ['Ctrl+N', press('n'), false, 'new'],
    ['Ctrl+W', press('w'), false, 'close-tab'],
    ['Ctrl+Q', press('q'), false, 'quit'],
    ['Ctrl+Shift+Z (the key reads upper case)', press('Z', { shiftKey: true }), false, 'redo'],
    ['Ctrl+Z', press('z'), false, 'undo'],
    ['Ctrl+\\', press('\\', { code: 'Backslash' }), false, 'cycle-view'],
    ['Ctrl+Shift+F', press('F', { shiftKey: true }), false, 'zen'],
    ['Ctrl+N on a layout without Latin letters', press('т', { code: 'KeyN' }), false, 'new'],
    ['N alone', press('n', { ctrlKey: false }), false, null],
    ['Ctrl+Shift+N', press('N', { shiftKey: true }), false, null],
    ['Ctrl+F', press('f'), false, null],
    ['Ctrl+Alt+N', press('n', { altKey: true }), false, null],
    ['Ctrl+N while composing', press('n', { isComposing: true }), false, null],
    ['Ctrl+C (the field\'s own)', press('c'), false, null],
    ['Ctrl+Z in a text field', press('z'), true, null],
    ['Ctrl+N in a text field', press('n'), true, 'new'],
  ])('%s raises %j', (_what, e, inField, want) => {
    expect(shortcutAction(e, inField)).toBe(want);
  });

  it('takes the key before the editor sees it, and leaves a field its own undo', () => {
    const editor = document.createElement('div');
    editor.className = 'cm-editor';
    editor.innerHTML = '<div contenteditable="true"></div>';
    const field = document.createElement('input');
    document.body.append(editor, field);
    const raised: string[] = [];
    const reached: string[] = [];
    window.addEventListener('keydown', (e) => takeShortcut(e, (id) => raised.push(id)), true);
    for (const el of [editor.firstElementChild!, field]) el.addEventListener('keydown', (e) => reached.push((e as KeyboardEvent).key));
    const key = (el: Element, k: string) => {
      const e = new KeyboardEvent('keydown', { key: k, code: `Key${k.toUpperCase()}`, ctrlKey: true, bubbles: true, cancelable: true });
      el.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(key(editor.firstElementChild!, 'z')).toBe(true);
    expect(key(field, 'z')).toBe(false);
    expect(key(field, 'n')).toBe(true);
    expect([raised, reached]).toEqual([['undo', 'new'], ['z']]);
  });
});

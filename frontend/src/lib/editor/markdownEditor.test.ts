// @vitest-environment happy-dom
import { undo } from '@codemirror/commands';
import { forceParsing } from '@codemirror/language';
import { describe, expect, it } from 'vitest';
import { loadDocText } from './documentLoad.ts';
import { toggleBold } from './formatCommands.ts';
import { jumpToLine } from './navigation.ts';
import { setFocusDimming, setLineWrap, setReadOnly, setSyntaxDim } from './switches.ts';
import { paste, pressKey, select, testEditor, type } from './testEditor.ts';

describe('edit batches', () => {
  it('reports one letter at offset 5 as one record, then line 1', () => {
    const t = testEditor('Hello world');
    select(t.view, 5);
    type(t.view, 'x');
    expect(t.batches).toEqual([[{ start: 5, end: 5, insert: 'x' }]]);
    expect(t.titles).toEqual(['Hellox world']);
  });

  it('gives the records of one change start descending, offsets in the text before it', () => {
    const t = testEditor('0123456789ab');
    t.view.dispatch({
      changes: [
        { from: 2, to: 4, insert: 'XY' },
        { from: 9, to: 10 },
      ],
    });
    expect(t.batches).toEqual([
      [
        { start: 9, end: 10, insert: '' },
        { start: 2, end: 4, insert: 'XY' },
      ],
    ]);
  });

  it('combines several transactions of one update into one batch against the text before the first', () => {
    const t = testEditor('abc');
    const first = t.view.state.update({ changes: { from: 0, insert: 'x' } });
    const second = first.state.update({ changes: { from: 4, insert: 'y' } });
    t.view.update([first, second]);
    expect(t.batches).toEqual([
      [
        { start: 3, end: 3, insert: 'y' },
        { start: 0, end: 0, insert: 'x' },
      ],
    ]);
  });

  it('sends a typed batch before the editor applies it, and once', () => {
    const seen: string[] = [];
    const t = testEditor('Hello', { onEdits: (e) => seen.push(`${JSON.stringify(e)} over ${t.view.state.doc}`) });
    select(t.view, 5);
    type(t.view, '!');
    expect(seen).toEqual(['[{"start":5,"end":5,"insert":"!"}] over Hello']);
    expect(t.view.state.doc.toString()).toBe('Hello!');
  });

  it('counts an emoji as two positions and a loaded CR LF break as one', () => {
    const t = testEditor('😀\r\nab');
    expect(t.view.state.doc.length).toBe(5);
    select(t.view, 4);
    type(t.view, 'c');
    expect(t.batches).toEqual([[{ start: 4, end: 4, insert: 'c' }]]);
    t.view.dispatch({ changes: { from: 0, to: 2 } });
    expect(t.batches[1]).toEqual([{ start: 0, end: 2, insert: '' }]);
  });

  it('reports a cursor move and a selection, but no batch or title', () => {
    const t = testEditor('one\ntwo😀x');
    select(t.view, 6);
    select(t.view, 4, 9);
    expect(t.cursors).toEqual([
      [2, 3],
      [2, 6],
    ]);
    expect(t.selections).toEqual([['two😀', 4, 9]]);
    expect(t.batches).toEqual([]);
    expect(t.titles).toEqual([]);
  });
});

describe('loadDocText', () => {
  it('reports nothing and leaves an empty undo history', () => {
    const t = testEditor('first note');
    type(t.view, 'typed ');
    t.batches.length = 0;
    loadDocText(t.view, 'second note');
    expect(t.batches).toEqual([]);
    expect(undo(t.view)).toBe(false);
    expect(t.view.state.doc.toString()).toBe('second note');
  });

  it('keeps the switches as they are', () => {
    const t = testEditor('a');
    setReadOnly(t.view, true);
    setLineWrap(t.view, false);
    loadDocText(t.view, 'b');
    expect(t.view.state.readOnly).toBe(true);
    expect(t.view.contentDOM.classList.contains('cm-lineWrapping')).toBe(false);
  });
});

describe('read-only', () => {
  it('refuses typing, keys, formatting and every paste, but a load still applies', async () => {
    const stored: string[] = [];
    const t = testEditor('- item\n\nsite', {
      saveImage: async (_data, mime) => (stored.push(mime), 'images/a.png'),
    });
    setReadOnly(t.view, true);
    select(t.view, 6);
    type(t.view, 'x');
    pressKey(t.view, 'Enter');
    toggleBold(t.view);
    pressKey(t.view, 'b', { ctrlKey: true });
    select(t.view, 8, 12);
    paste(t.view, { 'text/plain': 'https://example.com' });
    paste(t.view, { 'text/html': '<b>bold</b>', 'text/plain': 'bold' });
    paste(t.view, { 'text/plain': '    a\n    b\n    c' });
    paste(t.view, {}, [new File(['x'], 'shot.png', { type: 'image/png' })]);
    expect(t.view.state.doc.toString()).toBe('- item\n\nsite');
    expect(t.batches).toEqual([]);
    await new Promise((r) => setTimeout(r, 300));
    expect(stored).toEqual([]);
    loadDocText(t.view, 'archived');
    expect(t.view.state.doc.toString()).toBe('archived');
  });

  it('lets the Markdown keys work again once switched off', () => {
    const t = testEditor('- item');
    setReadOnly(t.view, true);
    setReadOnly(t.view, false);
    select(t.view, 6);
    pressKey(t.view, 'Enter');
    expect(t.view.state.doc.toString()).toBe('- item\n- ');
  });
});

describe('navigation', () => {
  it.each([
    [0, 0],
    [2, 2],
    [1e6, 4],
  ])('jumpToLine(%d) puts the cursor at offset %d', (line, offset) => {
    const t = testEditor('a\nb\nc');
    jumpToLine(t.view, line);
    expect(t.view.state.selection.main.head).toBe(offset);
  });
});

describe('dimming', () => {
  const lineClasses = (t: ReturnType<typeof testEditor>) =>
    [...t.view.contentDOM.querySelectorAll('.cm-line')].map((l) =>
      l.classList.contains('cm-lineNear') ? 'near' : l.classList.contains('cm-lineDim') ? 'dim' : '-',
    );

  it('focus dims the lines by their distance to the cursor line, and follows the cursor', () => {
    const t = testEditor('1\n2\n3\n4\n5');
    setFocusDimming(t.view, true);
    select(t.view, 4);
    expect(lineClasses(t)).toEqual(['dim', 'near', '-', 'near', 'dim']);
    select(t.view, 0);
    expect(lineClasses(t)).toEqual(['-', 'near', 'dim', 'dim', 'dim']);
    setFocusDimming(t.view, false);
    expect(lineClasses(t)).toEqual(['-', '-', '-', '-', '-']);
  });

  it('syntax dimming fades the marks of every line but the cursor line', () => {
    const t = testEditor('# Head\n\n**b** and `c`\n\n> q');
    // The whole text parsed first: on a loaded machine the first parse may stop early.
    forceParsing(t.view, t.view.state.doc.length, 5000);
    setSyntaxDim(t.view, true);
    select(t.view, 3);
    const dimmed = () => [...t.view.contentDOM.querySelectorAll('.cm-syntaxDim')].map((e) => e.textContent);
    expect(dimmed()).toEqual(['**', '**', '`', '`', '>']);
    select(t.view, t.view.state.doc.length);
    expect(dimmed()).toEqual(['#', '**', '**', '`', '`']);
  });
});

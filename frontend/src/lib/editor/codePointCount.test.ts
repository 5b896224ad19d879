import { EditorState, type ChangeSpec } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { countCodePoints } from '../documents/documentText.ts';
import { codePointCount, countTextCodePoints } from './codePointCount.ts';

describe('code-point count of the editor text', () => {
  // Each case: the text, then one change; the kept count must equal a full recount.
  const cases: [string, string, ChangeSpec][] = [
    ['typing at the end', 'abc', { from: 3, insert: '中文' }],
    ['an emoji typed', '你好', { from: 1, insert: '😀' }],
    ['an emoji deleted', 'a😀b', { from: 1, to: 3 }],
    ['a replacement across lines', 'one\ntwo😀\nthree', { from: 2, to: 9, insert: 'X\nY' }],
    ['the low half of a pair deleted', 'a😀b', { from: 2, to: 3 }],
    ['the high half of a pair deleted', 'a😀b', { from: 1, to: 2 }],
    ['a pair split by an insertion', 'a😀b', { from: 2, insert: 'x' }],
    ['a pair joined by deleting what stood between', '\ud83dx\ude00', { from: 1, to: 2 }],
    ['two ranges in one change', '😀a😀b😀', [{ from: 0, to: 2 }, { from: 5, insert: '🎉🎉' }]],
    ['the whole text replaced', 'abc😀', { from: 0, to: 5, insert: '' }],
  ];

  it.each(cases)('%s', (_name, text, changes) => {
    const before = EditorState.create({ doc: text, extensions: codePointCount });
    expect(before.field(codePointCount)).toBe(countCodePoints(text));
    const after = before.update({ changes }).state;
    expect(after.field(codePointCount)).toBe(countCodePoints(after.doc.toString()));
  });

  it('counts a long text chunk by chunk as a string count would', () => {
    const text = '第一行 😀 line\n'.repeat(5000);
    const state = EditorState.create({ doc: text });
    expect(countTextCodePoints(state.doc)).toBe(countCodePoints(text));
  });
});

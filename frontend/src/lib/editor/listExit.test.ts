// @vitest-environment happy-dom
import { forceParsing } from '@codemirror/language';
import { describe, expect, it } from 'vitest';
import { pressKey, select, testEditor, type } from './testEditor.ts';

// Before and after Enter, ‸ marking the cursor.
const cases: [string, string, string][] = [
  ['leaves a two-item list with a blank line', '- a\n- ‸', '- a\n\n‸'],
  ['leaves a longer list with a blank line', '- a\n- b\n- ‸', '- a\n- b\n\n‸'],
  ['leaves an ordered list', '1. a\n2. ‸', '1. a\n\n‸'],
  ['leaves a task list', '- [ ] a\n- [ ] ‸', '- [ ] a\n\n‸'],
  ['leaves a list in a quote, staying in the quote', '> - a\n> - ‸', '> - a\n>\n> ‸'],
  ['adds no second blank line to a loose list', '- a\n\n- ‸', '- a\n\n‸'],
  ['steps out of a nested list one level', '- a\n  - b\n  - ‸', '- a\n  - b\n- ‸'],
  ['continues a list after a filled item', '- a‸', '- a\n- ‸'],
];

describe('Enter on an empty list item', () => {
  it.each(cases)('%s', (_name, before, after) => {
    const t = testEditor(before.replace('‸', ''));
    select(t.view, before.indexOf('‸'));
    // A loaded machine may leave the first parse unfinished; a person's Enter comes later.
    forceParsing(t.view, t.view.state.doc.length, 5000);
    pressKey(t.view, 'Enter');
    const { doc, selection } = t.view.state;
    const text = doc.toString();
    const head = selection.main.head;
    expect(text.slice(0, head) + '‸' + text.slice(head)).toBe(after);
    expect(t.batches).toHaveLength(1);
  });

  it('makes the paragraph typed after the list its own', () => {
    const t = testEditor('- a');
    select(t.view, 3);
    forceParsing(t.view, t.view.state.doc.length, 5000);
    pressKey(t.view, 'Enter');
    forceParsing(t.view, t.view.state.doc.length, 5000);
    pressKey(t.view, 'Enter');
    type(t.view, 'p');
    expect(t.view.state.doc.toString()).toBe('- a\n\np');
  });
});

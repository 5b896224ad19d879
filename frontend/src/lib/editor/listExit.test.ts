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

  /** An editor holding `list`, the cursor at its end, after Enter twice (a new item, then the list ended). */
  function endedList(list: string) {
    const t = testEditor(list);
    select(t.view, list.length);
    forceParsing(t.view, t.view.state.doc.length, 5000);
    pressKey(t.view, 'Enter');
    forceParsing(t.view, t.view.state.doc.length, 5000);
    pressKey(t.view, 'Enter');
    return t;
  }

  // Markdown joins a list typed after another of the same kind into one loose list.
  it.each([
    ['keeps a task list after a bullet list apart', '- a', '- [ ] b', '- a\n\n<!-- -->\n\n- [ ] b'],
    ['keeps a bullet list after a task list apart', '- [ ] a', '- b', '- [ ] a\n\n<!-- -->\n\n- b'],
    ['keeps an ordered list after an ordered list apart', '1. a', '1. b', '1. a\n\n<!-- -->\n\n1. b'],
    ['keeps a list after a list in a quote apart', '> - a', '- b', '> - a\n>\n> <!-- -->\n>\n> - b'],
    ['needs no separator after another bullet', '- a', '* b', '- a\n\n* b'],
    ['needs no separator after the other delimiter', '1. a', '1) b', '1. a\n\n1) b'],
    ['makes the paragraph typed after the list its own', '- a', 'p', '- a\n\np'],
    ['adds no separator below a paragraph typed there', '- a', 'p\n- b', '- a\n\np\n- b'],
  ])('%s', (_name, list, next, after) => {
    const t = endedList(list);
    type(t.view, next);
    expect(t.view.state.doc.toString()).toBe(after);
    expect(t.view.state.selection.main.head).toBe(after.length);
    // Each key one batch, the separator inside the key that asked for it.
    expect(t.batches).toHaveLength(2 + [...next].length);
  });

  it('keeps the lists apart after the cursor went elsewhere and came back', () => {
    const t = endedList('- a');
    select(t.view, 0);
    select(t.view, t.view.state.doc.length);
    type(t.view, '- b');
    expect(t.view.state.doc.toString()).toBe('- a\n\n<!-- -->\n\n- b');
  });
});

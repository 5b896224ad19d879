// @vitest-environment happy-dom
import { redo, undo } from '@codemirror/commands';
import { describe, expect, it } from 'vitest';
import { DocumentStates } from './documentStates.ts';
import { select, testEditor, type } from './testEditor.ts';

function shown() {
  const t = testEditor();
  return { ...t, docs: new DocumentStates(t.view), text: () => t.view.state.doc.toString() };
}

describe('switching documents in one view', () => {
  it('A → B → A restores A’s selection and undo history and sends nothing', () => {
    const t = shown();
    t.docs.show('/n/a.md', 'alpha');
    select(t.view, 5);
    type(t.view, '!');
    select(t.view, 1, 3);
    t.docs.show('/n/b.md', 'beta');
    expect(t.text()).toBe('beta');
    expect(undo(t.view)).toBe(false);
    t.docs.show('/n/a.md', 'alpha!');
    expect(t.text()).toBe('alpha!');
    expect(t.view.state.selection.main).toMatchObject({ from: 1, to: 3 });
    expect(t.batches).toEqual([[{ start: 5, end: 5, insert: '!' }]]);
    expect(undo(t.view)).toBe(true);
    expect(t.text()).toBe('alpha');
  });

  it('shows a file changed while its tab was closed, never the kept state', () => {
    const t = shown();
    t.docs.show('/n/a.md', 'old');
    t.docs.show('/n/b.md', 'b');
    t.docs.show('/n/a.md', 'new on disk');
    expect(t.text()).toBe('new on disk');
    expect(undo(t.view)).toBe(false);
    expect(t.batches).toEqual([]);
  });

  it('keeps the history when only the path changed (rename) and when untitled text gets its note', () => {
    const t = shown();
    t.docs.show(null, '');
    type(t.view, 'draft');
    t.docs.show('/n/未命名.md', 'draft');
    t.docs.show('/n/draft.md', 'draft');
    expect(undo(t.view)).toBe(true);
    expect(redo(t.view)).toBe(true);
    expect(t.text()).toBe('draft');
  });

  it('reloads the same path when the shell holds another text, with a fresh history', () => {
    const t = shown();
    t.docs.show('/n/a.md', 'one');
    type(t.view, 'x');
    t.docs.show('/n/a.md', 'two\r\nlines');
    expect(t.text()).toBe('two\nlines');
    expect(undo(t.view)).toBe(false);
    // The same text again (CR LF or not) is no reload: the history stays.
    type(t.view, 'y');
    t.docs.show('/n/a.md', 'ytwo\r\nlines');
    expect(undo(t.view)).toBe(true);
  });

  // The pane may learn of the closed tab before or after it shows the neighbour.
  it.each([
    ['after switching away', false],
    ['while it was still shown', true],
  ])('forgets a document closed %s: reopened, it starts with a fresh history', (_when, closedFirst) => {
    const t = shown();
    t.docs.show('/n/b.md', 'b');
    t.docs.show('/n/a.md', 'a');
    type(t.view, 'x');
    if (closedFirst) t.docs.retainOnly(['/n/b.md']);
    t.docs.show('/n/b.md', 'b');
    if (!closedFirst) t.docs.retainOnly(['/n/b.md']);
    t.docs.show('/n/a.md', 'xa');
    expect(t.text()).toBe('xa');
    expect(undo(t.view)).toBe(false);
  });
});

// @vitest-environment happy-dom
import { Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';

import { imageBlockInsert } from './imageBlock.ts';
import { insertImageLink } from './navigation.ts';
import { select, testEditor, type } from './testEditor.ts';

const LINK = '![图片](images/p.png)';

/** The text with the block put in at the "|" (or at the end, `atEnd`), and the cursor shown as "|". */
function placed(marked: string, atEnd = false): string {
  const at = marked.indexOf('|');
  const text = marked.replace('|', '');
  const { from, to, insert, cursor } = imageBlockInsert(Text.of(text.split('\n')), at, LINK, atEnd);
  const out = text.slice(0, from) + insert + text.slice(to);
  return out.slice(0, cursor) + '|' + out.slice(cursor);
}

describe('a dropped image goes in as a block of its own', () => {
  it.each([
    ['an empty note', '|', `${LINK}|`],
    ['before a heading, at the start of a note', '|# 第一小时的笔记\n\n正文', `${LINK}|\n\n# 第一小时的笔记\n\n正文`],
    ['after the paragraph the cursor ends', '# T\n\n正文|', `# T\n\n正文\n\n${LINK}|`],
    ['after the paragraph the cursor is inside', '第一行|还有\n第二行\n\n后文', `第一行还有\n第二行\n\n${LINK}|\n\n后文`],
    ['on the blank line between two paragraphs', 'a\n|\nb', `a\n\n${LINK}|\n\nb`],
    ['on a line of spaces, which it replaces', 'a\n  |  \nb', `a\n\n${LINK}|\n\nb`],
    ['before a paragraph the cursor starts', 'a\n\n|b', `a\n\n${LINK}|\n\nb`],
    ['after a note that ends with a line break', 'a\n|', `a\n\n${LINK}|`],
    ['after the image dropped before it', `a\n\n${LINK}|`, `a\n\n${LINK}\n\n${LINK}|`],
  ])('%s', (_what, marked, want) => {
    expect(placed(marked)).toBe(want);
  });

  it.each([
    ['a note whose cursor is still at its start', '|# 第一小时的笔记\n\n正文', `# 第一小时的笔记\n\n正文\n\n${LINK}|`],
    ['a note ending with a line break', '|# T\n', `# T\n\n${LINK}|`],
  ])('at the end of %s when it was just opened', (_what, marked, want) => {
    expect(placed(marked, true)).toBe(want);
  });

  it('goes to the end of a note just opened, and to the cursor once the user placed it', () => {
    const t = testEditor('# 第一小时的笔记\n\n正文');
    insertImageLink(t.view, 'images/p.png');
    expect(t.view.state.doc.toString()).toBe(`# 第一小时的笔记\n\n正文\n\n${LINK}`);
    select(t.view, 0);
    insertImageLink(t.view, 'images/q.png');
    expect(t.view.state.doc.toString()).toBe(`![图片](images/q.png)\n\n# 第一小时的笔记\n\n正文\n\n${LINK}`);
  });

  it('keeps a selected text, and goes after its paragraph as one batch', () => {
    const t = testEditor('see here');
    select(t.view, 4, 8);
    insertImageLink(t.view, 'images/a.png');
    expect(t.view.state.doc.toString()).toBe('see here\n\n![图片](images/a.png)');
    expect(t.batches).toEqual([[{ start: 8, end: 8, insert: '\n\n![图片](images/a.png)' }]]);
    type(t.view, '!');
    expect(t.view.state.doc.toString()).toBe('see here\n\n![图片](images/a.png)!');
  });
});

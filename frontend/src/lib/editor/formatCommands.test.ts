// @vitest-environment happy-dom
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { describe, expect, it } from 'vitest';
import {
  insertCodeBlock,
  insertImage,
  insertLink,
  insertRule,
  insertTable,
  toggleBold,
  toggleBulletList,
  toggleHeading,
  toggleInlineCode,
  toggleItalic,
  toggleOrderedList,
  toggleQuote,
  toggleStrike,
  toggleTaskList,
  type FormatCommand,
} from './formatCommands.ts';
import { pressKey, testEditor } from './testEditor.ts';

// A text with its selection: ⟨ and ⟩ around a selected range, ‸ for a cursor.
function load(marked: string) {
  const from = marked.includes('‸') ? marked.indexOf('‸') : marked.indexOf('⟨');
  const to = marked.includes('‸') ? from : marked.indexOf('⟩') - 1;
  const t = testEditor(marked.replace(/[⟨⟩‸]/g, ''));
  t.view.dispatch({ selection: EditorSelection.single(from, to) });
  return t;
}

function marked(view: EditorView): string {
  const { from, to } = view.state.selection.main;
  const text = view.state.doc.toString();
  if (from === to) return text.slice(0, from) + '‸' + text.slice(from);
  return text.slice(0, from) + '⟨' + text.slice(from, to) + '⟩' + text.slice(to);
}

const TABLE = '| 列一 | 列二 |\n| --- | --- |\n| 内容 | 内容 |';

const cases: [string, FormatCommand, string, string][] = [
  ['bold unwraps marks inside the selection', toggleBold, '⟨**word**⟩', '⟨word⟩'],
  ['bold removes marks just outside the selection', toggleBold, 'a **⟨word⟩** b', 'a ⟨word⟩ b'],
  ['italic inside bold gives bold italic', toggleItalic, '**⟨word⟩**', '***⟨word⟩***'],
  ['bold wraps a selection', toggleBold, 'a ⟨word⟩', 'a **⟨word⟩**'],
  ['bold on a cursor leaves it between the marks', toggleBold, 'a‸b', 'a**‸**b'],
  ['strike wraps', toggleStrike, '⟨x⟩', '~~⟨x⟩~~'],
  ['inline code wraps', toggleInlineCode, '⟨x⟩', '`⟨x⟩`'],
  ['heading on level 4 is plain text to it', toggleHeading, '#### x‸', '# #### x‸'],
  ['heading between two lines spaces the block', toggleHeading, 'above\nmid‸dle\nbelow', 'above\n\n# mid‸dle\n\nbelow'],
  ['a second heading adds a level and no blank lines', toggleHeading, 'above\n\n# mid‸dle\n\nbelow', 'above\n\n## mid‸dle\n\nbelow'],
  ['heading level 3 goes back to plain text', toggleHeading, '### t‸', 't‸'],
  ['heading turns a blank line into "# "', toggleHeading, '‸', '# ‸'],
  ['bullet list toggles each line of a mixed selection', toggleBulletList, '⟨- a\nb⟩', '⟨a\n- b⟩'],
  ['bullet list removes the marks when every line has one', toggleBulletList, '⟨- a\n- b⟩', '⟨a\nb⟩'],
  ['quote prefixes blank lines too', toggleQuote, 'x\n⟨a\n\nb⟩', 'x\n\n⟨> a\n> \n> b⟩'],
  ['task list', toggleTaskList, 'do ‸it', '- [ ] do ‸it'],
  ['ordered list numbers only the new lines', toggleOrderedList, '⟨a\n1. b\nc⟩', '⟨1. a\n1. b\n2. c⟩'],
  ['ordered list removes every number', toggleOrderedList, '⟨1. a\n\n12. b⟩', '⟨a\n\nb⟩'],
  ['link around a selection selects the link', insertLink, 'see ⟨site⟩', 'see ⟨[site](url)⟩'],
  ['link with no selection selects its text', insertLink, '‸', '[⟨链接文本⟩](url)'],
  ['image goes in front of the selection', insertImage, '⟨x⟩', '![⟨图片描述⟩](image.png)x'],
  ['table at the end of a line', insertTable, 'text‸', `text\n\n${TABLE}\n‸`],
  ['rule in the middle of a line stands as a block', insertRule, 'ab‸cd', 'ab\n\n---\n\n‸cd'],
  ['code block at the start of a blank line', insertCodeBlock, 'a\n‸', 'a\n\n```\ncode\n```\n‸'],
];

// The formatting keys compose: each adds or takes away its own mark only.
const compositions: [string, FormatCommand, string, string][] = [
  ['italic on bold with its marks selected', toggleItalic, '⟨**w**⟩', '***⟨w⟩***'],
  ['italic off bold italic', toggleItalic, '***⟨w⟩***', '**⟨w⟩**'],
  ['bold off bold italic', toggleBold, '***⟨w⟩***', '*⟨w⟩*'],
  ['bold on italic', toggleBold, '*⟨w⟩*', '***⟨w⟩***'],
  ['italic off italic', toggleItalic, '*⟨w⟩*', '⟨w⟩'],
  ['bold on struck text keeps the strike', toggleBold, '~~⟨w⟩~~', '~~**⟨w⟩**~~'],
  ['strike on bold keeps the bold', toggleStrike, '**⟨w⟩**', '**~~⟨w⟩~~**'],
  ['bold off under a strike', toggleBold, '~~**⟨w⟩**~~', '~~⟨w⟩~~'],
  ['strike off over bold', toggleStrike, '~~**⟨w⟩**~~', '**⟨w⟩**'],
  ['strike off with every mark selected', toggleStrike, '⟨~~**w**~~⟩', '**⟨w⟩**'],
  ['bold on code goes outside the code span', toggleBold, '`⟨w⟩`', '**`⟨w⟩`**'],
  ['code on bold goes inside the bold', toggleInlineCode, '**⟨w⟩**', '**`⟨w⟩`**'],
  ['code off inside bold', toggleInlineCode, '**`⟨w⟩`**', '**⟨w⟩**'],
  ['bold joins the italic stars outside a strike', toggleBold, '*~~⟨w⟩~~*', '***~~⟨w⟩~~***'],
  ['italic in an empty bold pair', toggleItalic, '**‸**', '***‸***'],
  ['marks of a neighbour are not the selection\'s', toggleItalic, '**a** ⟨b⟩', '**a** *⟨b⟩*'],
  ['italic off where a longer run closes further out', toggleItalic, '***⟨w⟩* x**', '**⟨w⟩ x**'],
  ['bold off in a sentence', toggleBold, 'a ***⟨b c⟩*** d', 'a *⟨b c⟩* d'],
];

/** One command on a marked text gives the marked text after it, in one batch. */
function runCase(_name: string, command: FormatCommand, before: string, after: string) {
  const t = load(before);
  expect(command(t.view)).toBe(true);
  expect(marked(t.view)).toBe(after);
  expect(t.batches).toHaveLength(1);
}

describe('formatting key composition', () => {
  it.each(compositions)('%s', runCase);
});

describe('formatting commands', () => {
  it.each(cases)('%s', runCase);

  it('removing the outer marks is one batch of two records', () => {
    const t = load('**⟨w⟩**');
    toggleBold(t.view);
    expect(t.batches).toEqual([
      [
        { start: 3, end: 5, insert: '' },
        { start: 0, end: 2, insert: '' },
      ],
    ]);
  });

  it('runs from the own keys', () => {
    const t = load('⟨w⟩');
    pressKey(t.view, 'i', { ctrlKey: true });
    pressKey(t.view, 'b', { ctrlKey: true });
    expect(marked(t.view)).toBe('***⟨w⟩***');
    // With Shift held the key reads "K"; the key code names the key itself.
    pressKey(t.view, 'K', { ctrlKey: true, shiftKey: true, keyCode: 75 } as KeyboardEventInit);
    expect(marked(t.view)).toBe('***⟨[w](url)⟩***');
    expect(t.batches).toHaveLength(3);
  });
});

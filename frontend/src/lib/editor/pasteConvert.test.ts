// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { cleanOfficeHtml, looksLikeCode, looksLikeCodeStrict } from './pasteConvert.ts';
import { paste, select, testEditor } from './testEditor.ts';

const FENCE = (code: string) => `\n\`\`\`\n${code}\n\`\`\`\n`;

const WORD_HTML = `<html xmlns:o="urn:schemas-microsoft-com:office:office"><head><meta charset="utf-8"><style>p.MsoNormal{mso-style-parent:"";}</style><!--[if gte mso 9]><xml><o:OfficeDocumentSettings/></xml><![endif]--></head>
<body><p class=MsoNormal style="mso-margin-top-alt:auto">第一段 <b>粗体</b><o:p></o:p></p>
<p class=MsoNormal>Second
paragraph</p><p><span style="mso-spacerun:yes">  </span>tail <span style="color:red;mso-bidi-font-weight:bold">red</span></p></body></html>`;

// Each row: the text and selection (from, to) before, the clipboard, the smart-paste setting, the text after.
const cases: [string, string, [number, number], Record<string, string>, boolean, string][] = [
  ['HTML with a plain flavour gives Markdown from the HTML', '', [0, 0],
    { 'text/html': '<h2>Title</h2><p>Some <strong>bold</strong> and <em>it</em></p><ul><li>one</li></ul>', 'text/plain': 'Title\nSome bold and it\none' },
    true, '## Title\n\nSome **bold** and *it*\n\n-   one'],
  ['no-break spaces of copied HTML become spaces', '', [0, 0],
    { 'text/html': '<p>some&nbsp;<b>bold</b>&nbsp;words</p>', 'text/plain': 'some bold words' }, true, 'some **bold** words'],
  ['HTML that looks like code is still converted, not fenced', '', [0, 0],
    { 'text/html': '<p>const a = 1;</p><p>let b = 2;</p>', 'text/plain': 'const a = 1;\nlet b = 2;\nreturn a;' },
    true, 'const a = 1;\n\nlet b = 2;'],
  ['a URL over a selection links it', 'see site now', [4, 8], { 'text/plain': ' https://example.com/x?q=1 ' }, true,
    'see [site](https://example.com/x?q=1) now'],
  ['a bare URL with nothing selected is pasted as it is', 'a ', [2, 2], { 'text/plain': 'https://example.com' }, true,
    'a https://example.com'],
  ['"a\\nb" stays plain', '', [0, 0], { 'text/plain': 'a\nb' }, true, 'a\nb'],
  ['three indented lines become a fence', '', [0, 0], { 'text/plain': '    a\n    b\n    c' }, true,
    FENCE('    a\n    b\n    c')],
  ['with the setting off the same lines stay plain', '', [0, 0], { 'text/plain': '    a\n    b\n    c' }, false,
    '    a\n    b\n    c'],
  ['with the setting off three keyword lines still become a fence', '', [0, 0],
    { 'text/plain': 'const a = 1\nlet b = 2\nreturn a + b' }, false, FENCE('const a = 1\nlet b = 2\nreturn a + b')],
  ['English prose stays prose', 'x', [1, 1], { 'text/plain': 'I use it for work\nand more' }, true,
    'xI use it for work\nand more'],
  ['prose with many keyword words stays prose with the setting off too', '', [0, 0],
    { 'text/plain': 'If you use it for work\nwhile at home, else\nlet it rest' }, false,
    'If you use it for work\nwhile at home, else\nlet it rest'],
  ['Office HTML is cleaned: Mso paragraphs as plain text, empty mso spans gone', '', [0, 0],
    { 'text/html': WORD_HTML, 'text/plain': 'x' }, true, '第一段 粗体\n\nSecond paragraph\n\ntail red'],
  ['pre > code.language-rust becomes a fence named rust, its text unescaped', '', [0, 0],
    { 'text/html': '<pre><code class="language-rust">fn main() {\n    let a_b = *x;\n}\n</code></pre>', 'text/plain': 'fn main' },
    true, '```rust\nfn main() {\n    let a_b = *x;\n}\n```'],
  ['a pre without code takes its own class', '', [0, 0],
    { 'text/html': '<pre class="language-py">print(1)</pre>', 'text/plain': 'print(1)' }, true, '```py\nprint(1)\n```'],
];

describe('paste', () => {
  it.each(cases)('%s', (_name, before, [from, to], clipboard, smart, after) => {
    const t = testEditor(before, { getSmartPasteCode: () => smart });
    select(t.view, from, to);
    const event = paste(t.view, clipboard);
    // What the editor would insert by itself for a paste it leaves alone.
    if (!event.defaultPrevented) {
      const plain = clipboard['text/plain'] ?? '';
      t.view.dispatch(t.view.state.replaceSelection(plain));
    }
    expect(t.view.state.doc.toString()).toBe(after);
    expect(t.batches).toHaveLength(1);
  });

  it('puts the cursor right after the inserted Markdown', () => {
    const t = testEditor('ab');
    select(t.view, 1);
    paste(t.view, { 'text/html': '<b>x</b>', 'text/plain': 'x' });
    expect(t.view.state.doc.toString()).toBe('a**x**b');
    expect(t.view.state.selection.main.head).toBe(6);
  });
});

describe('cleanOfficeHtml', () => {
  it('strips what Office adds and keeps the rest', () => {
    const html =
      '<?xml version="1.0"?><link rel=File-List href="x"><p class="" style="MSO-a:1; color:red ;mso-b:2">t</p><span style="mso-x:y">s</span><!--[if !supportLists]-->·<!--[endif]-->';
    expect(cleanOfficeHtml(html)).toBe('<p style="color:red">t</p><span>s</span>');
  });
});

describe('code detection', () => {
  it.each([
    ['fn main() {\nprintln!("hi");\n}', true, false],
    ['x => y\nz\nw', true, false],
    ['a;\nb;\nc;', true, false],
    ['one\ntwo\nthree', false, false],
    ['single line with const and let = 1', false, false],
    ['~~~\nraw\n~~~', false, true],
    ['if it works, use it\nfor good', false, false],
  ])('%j → smart %s, strict %s', (text, smart, strict) => {
    expect(looksLikeCode(text)).toBe(smart);
    expect(looksLikeCodeStrict(text)).toBe(strict);
  });
});

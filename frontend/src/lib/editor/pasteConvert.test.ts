// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { looksLikeCode } from './pasteClassify.ts';
import { cleanOfficeHtml } from './pasteConvert.ts';
import { paste, pressKey, select, testEditor } from './testEditor.ts';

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
  ['three keyword lines become a fence', '', [0, 0],
    { 'text/plain': 'const a = 1\nlet b = 2\nreturn a + b;' }, true, FENCE('const a = 1\nlet b = 2\nreturn a + b;')],
  ['with the setting off code stays plain', '', [0, 0],
    { 'text/plain': 'const a = 1\nlet b = 2\nreturn a + b;' }, false, 'const a = 1\nlet b = 2\nreturn a + b;'],
  ['Markdown holding a fence stays Markdown with the setting off', '', [0, 0],
    { 'text/plain': '# 安装\n\n```bash\nnpm install\n```\n' }, false, '# 安装\n\n```bash\nnpm install\n```\n'],
  ['a list with arrows stays a list', '', [0, 0],
    { 'text/plain': '# 计划\n\n- 周一 -> 写稿\n- 周二 -> 改稿\n' }, true, '# 计划\n\n- 周一 -> 写稿\n- 周二 -> 改稿\n'],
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

describe('plain paste (Ctrl+Shift+V)', () => {
  it.each([
    ['code stays unfenced', '', [0, 0], { 'text/plain': 'const a = 1;\nlet b = 2;\nreturn a;' }, 'const a = 1;\nlet b = 2;\nreturn a;'],
    ['HTML gives its plain text', '', [0, 0], { 'text/html': '<h2>T</h2><p><b>b</b></p>', 'text/plain': 'T\nb' }, 'T\nb'],
    ['a URL replaces the selection, unlinked', 'see site', [4, 8], { 'text/plain': 'https://example.com' }, 'see https://example.com'],
  ] as const)('%s', (_name, before, [from, to], clipboard, after) => {
    const t = testEditor(before, { getSmartPasteCode: () => true });
    select(t.view, from, to);
    pressKey(t.view, 'V', { ctrlKey: true, shiftKey: true });
    expect(paste(t.view, clipboard).defaultPrevented).toBe(true);
    expect(t.view.state.doc.toString()).toBe(after);
    expect(t.batches).toHaveLength(1);
  });

  it('lasts for the key press only: a later paste converts again', async () => {
    const t = testEditor('');
    pressKey(t.view, 'V', { ctrlKey: true, shiftKey: true });
    await new Promise((resolve) => setTimeout(resolve, 10));
    paste(t.view, { 'text/html': '<b>x</b>', 'text/plain': 'x' });
    expect(t.view.state.doc.toString()).toBe('**x**');
  });
});

describe('cleanOfficeHtml', () => {
  it('strips what Office adds and keeps the rest', () => {
    const html =
      '<?xml version="1.0"?><link rel=File-List href="x"><p class="" style="MSO-a:1; color:red ;mso-b:2">t</p><span style="mso-x:y">s</span><!--[if !supportLists]-->·<!--[endif]-->';
    expect(cleanOfficeHtml(html)).toBe('<p style="color:red">t</p><span>s</span>');
  });
});

// Pasted plain text and whether it is fenced with the switch on.
const JS = 'function add(a, b) {\n  return a + b;\n}\n\nconst total = add(1, 2);\nconsole.log(total);';
const PYTHON =
  "# list the notes\nimport os\n\ndef list_notes(folder):\n    for name in os.listdir(folder):\n        if name.endswith('.md'):\n            print(name)\n";
const RUST = 'fn main() {\n    let words = vec!["a", "b"];\n    for w in &words {\n        println!("{}", w);\n    }\n}';
const GO = 'package main\n\nimport "fmt"\n\nfunc main() {\n\tfmt.Println("hi")\n}\n';
const C = '#include <stdio.h>\n\n/* greets\n * the world */\nint main(void) {\n    printf("hello\\n");\n    return 0;\n}';
const JSON_TEXT = '{\n  "name": "notes",\n  "version": "1.0"\n}';

const classified: [string, string, boolean][] = [
  ['a Markdown document with a fenced block', '# 安装\n\n运行下面的命令：\n\n```bash\nnpm install\nnpm run build\n```\n\n完成后重启。\n', false],
  ['Markdown with a tilde fence holding code', 'Notes\n\n~~~js\nconst a = 1;\nlet b = a + 1;\n~~~', false],
  ['Markdown with an indented fence', '- step\n\n   ```\n   make\n   ```', false],
  ['a list with arrows under a heading', '# 计划\n\n- 周一 -> 写稿\n- 周二 -> 改稿\n', false],
  ['a numbered list with arrows', '1. 输入 => 输出\n2. 草稿 => 定稿\n3. 校对 => 发布', false],
  ['a list whose items hold code-like text', '- call `save()` first;\n- then `load()`;\n- and `x = 1` is fine', false],
  ['list items with indented continuation lines', '- first item\n  goes on here\n  and here\n  and here\n- second', false],
  ['a quote and a table', '> 引用 -> 说明\n\n| a | b |\n| --- | --- |\n| 1 | 2 |', false],
  ['JavaScript', JS, true],
  ['Python with a comment line at the top', PYTHON, true],
  ['Rust', RUST, true],
  ['Go', GO, true],
  ['C with a block comment', C, true],
  ['JSON', JSON_TEXT, true],
  ['three lines of statements', 'a;\nb;\nc;', true],
  ['lines indented as a block', '    a\n    b\n    c', true],
  ['English prose', 'I use it for work\nand more', false],
  ['prose with keyword words', 'If you use it for work\nwhile at home, else\nlet it rest', false],
  ['prose with arrows', 'Step one -> step two\nthen => the end\nand so on', false],
  ['Chinese prose', '今天写了三段。\n明天继续改稿；\n后天交稿。', false],
  ['prose with a link and bold words', 'See [the guide](https://example.com) first.\nThen **run** it: x = 1 works.\nDone.', false],
  ['two lines', 'a\nb', false],
  ['a single line of code', 'const a = 1;', false],
];

describe('code detection', () => {
  it.each(classified)('%s', (_name, text, code) => {
    expect(looksLikeCode(text)).toBe(code);
  });

  it.each([
    ['an unclosed brace run', '=>\n\n' + '{'.repeat(80_000)],
    ['an unclosed bracket run', 'x\n' + '[]('.repeat(30_000)],
    ['a star run', 'y\n' + '*'.repeat(80_000)],
    ['a call left open', 'f(\n' + 'f('.repeat(40_000) + ') '.repeat(40_000)],
    ['an assignment target left open', 'a\n' + 'a['.repeat(40_000)],
    ['a Python header that never ends', 'z\nif ' + '('.repeat(80_000) + ':x'],
  ])('judges %s of 80,000 characters', (_name, text) => {
    // The answer matters less than getting one: each of these is one scan of the text.
    expect(typeof looksLikeCode(text)).toBe('boolean');
  });
});

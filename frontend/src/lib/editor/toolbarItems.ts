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

/** One formatting button: a text glyph or an icon (SVG path data on a 24-unit grid). */
export interface ToolbarItem {
  name: string;
  key?: string;
  glyph?: string;
  glyphClass?: string;
  icon?: string;
  run: FormatCommand;
}

const heading: ToolbarItem = { name: '标题', glyph: 'H', glyphClass: 'g-h', run: toggleHeading };
const bold: ToolbarItem = { name: '加粗', glyph: 'B', glyphClass: 'g-bold', key: '⌘B', run: toggleBold };
const italic: ToolbarItem = { name: '斜体', glyph: 'I', glyphClass: 'g-italic', key: '⌘I', run: toggleItalic };
const strike: ToolbarItem = { name: '删除线', glyph: 'S', glyphClass: 'g-strike', run: toggleStrike };
const code: ToolbarItem = { name: '行内代码', glyph: '</>', glyphClass: 'g-code', run: toggleInlineCode };
const bullets: ToolbarItem = {
  name: '无序列表',
  icon: 'M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01',
  run: toggleBulletList,
};
const numbers: ToolbarItem = {
  name: '有序列表',
  icon: 'M10 6h10M10 12h10M10 18h10M4 5l1.5-1v5M3.5 14.5a1.5 1.5 0 0 1 3 0c0 1.5-3 2-3 3.5h3',
  run: toggleOrderedList,
};
const tasks: ToolbarItem = {
  name: '任务列表',
  icon: 'M4 5h4v4H4zM4 15h4v4H4zM12 7h8M12 17h8M4.8 16.8l1.2 1.2 2-2.4',
  run: toggleTaskList,
};
const quote: ToolbarItem = {
  name: '引用',
  icon: 'M5 5v14M9 8h10M9 12h10M9 16h6',
  run: toggleQuote,
};
const link: ToolbarItem = {
  name: '插入链接',
  key: '⌘⇧K',
  icon: 'M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1',
  run: insertLink,
};
const image: ToolbarItem = {
  name: '插入图片',
  icon: 'M4 5h16v14H4zM4 16l5-5 4 4 2-2 5 5M15.5 9h.01',
  run: insertImage,
};
const codeBlock: ToolbarItem = {
  name: '插入代码块',
  icon: 'M8 8l-4 4 4 4M16 8l4 4-4 4M13.5 6l-3 12',
  run: insertCodeBlock,
};
const table: ToolbarItem = { name: '插入表格', icon: 'M4 5h16v14H4zM4 10h16M4 15h16M12 5v14', run: insertTable };
const rule: ToolbarItem = { name: '插入分割线', icon: 'M4 12h16', run: insertRule };

/** The edge toolbar: text glyphs, then lists and quote, then inserts. */
export const edgeGroups: ToolbarItem[][] = [
  [heading, bold, italic, strike, code],
  [bullets, numbers, tasks, quote],
  [link, image, codeBlock, table, rule],
];

/** The bubble: two groups always shown, then what "more" opens. */
export const bubbleGroups: ToolbarItem[][] = [
  [heading, bold, italic, strike, code],
  [quote, bullets, link],
];
export const bubbleMore: ToolbarItem[] = [numbers, tasks, image, codeBlock, table, rule];

/** A button's title: its name with its key hint, when it has one. */
export function itemTitle(item: ToolbarItem): string {
  return item.key ? `${item.name} ${item.key}` : item.name;
}

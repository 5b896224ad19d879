// The syntax guide's fixed content: its sections and the shortcut table.

export interface GuideSection {
  id: string;
  title: string;
  icon: 'heading' | 'link' | 'code' | 'sigma' | 'list' | 'table' | 'image' | 'command';
}

export const GUIDE_SECTIONS: readonly GuideSection[] = [
  { id: 'base', title: '基础格式', icon: 'heading' },
  { id: 'links', title: '章内链接', icon: 'link' },
  { id: 'code', title: '代码', icon: 'code' },
  { id: 'math', title: '数学公式', icon: 'sigma' },
  { id: 'lists', title: '列表 / 任务', icon: 'list' },
  { id: 'table', title: '表格 / 脚注', icon: 'table' },
  { id: 'media', title: '图片', icon: 'image' },
  { id: 'keys', title: '快捷键', icon: 'command' },
];

export const sectionAnchor = (id: string): string => `sec-${id}`;

export const SHORTCUTS: readonly [key: string, meaning: string][] = [
  ['⌘N', '新建笔记'],
  ['⌘O', '打开文件'],
  ['⌘S', '保存'],
  ['⌘E', '导出'],
  ['⌘K', '搜索笔记'],
  ['⌘⇧F', '进入 / 退出写作区'],
  ['⌘B / ⌘I', '加粗 / 斜体'],
  ['⌘⇧K', '插入链接'],
  ['⌘Z / ⌘⇧Z', '撤销 / 重做'],
  ['⌘W', '关闭当前标签'],
  ['Esc', '退出写作区 / 关闭浮层'],
];

/** The source sides of the examples, as a person would type them. */
export const EXAMPLES = {
  base: '# 一级标题\n## 二级标题\n**加粗** *斜体* ~~删除线~~ `行内代码`\n> 引用一句话，可多行\n---\n段内回车\n直接换行',
  links: '[跳到第二章](#第二章)\n[Back to top](#top)\n\n# top\n开头的一段文字。\n\n# 第二章\n第二章的正文。',
  code: '```python\ndef main():\n    print("hi")\nmain()\n```\n行内 `let x = 1;` 示例',
  math: '质能方程 $E = mc^2$ 行内展示。\n\n$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$',
  lists: '- 苹果\n  - 红富士\n- 香蕉\n\n1. 第一步\n2. 第二步\n\n- [ ] 待办事项\n- [x] 已完成事项',
  table: '| 名称 | 说明 |\n| --- | --- |\n| 加粗 | **文字** |\n| 斜体 | *文字* |\n\n这里需要补充说明[^1]。\n\n[^1]: 脚注内容。',
  media: '![alt 文字](images/figure.png)',
} as const;

/** How far to scroll the body so that a section starts at its top: no further than the body allows. */
export function sectionScrollTop(sectionTop: number, scrollHeight: number, clientHeight: number): number {
  return Math.max(0, Math.min(sectionTop, scrollHeight - clientHeight));
}

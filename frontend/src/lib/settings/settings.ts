// The settings panel's texts and rules, without Svelte or the DOM.

import type { AgentSource, AgentStatus } from '../ipc/commands.ts';
import type { FmtMode } from '../prefs/settings.svelte.ts';

/** The formatting toolbar's modes in cycling order, with their labels. */
export const FMT_MODES: readonly { mode: FmtMode; label: string }[] = [
  { mode: 'edge', label: '左缘悬停' },
  { mode: 'bubble', label: '选区气泡' },
  { mode: 'slide', label: '贴缘滑入' },
  { mode: 'kbd', label: '键位提示' },
];

export const FMT_MODE_TITLE = 'demo 对比：左缘悬停 / 选区气泡 / 贴缘滑入 / 键位提示，点击切换';

export function fmtModeLabel(mode: FmtMode): string {
  return FMT_MODES.find((m) => m.mode === mode)?.label ?? FMT_MODES[0]!.label;
}

/** The mode after `mode`; the last one leads back to the first. */
export function nextFmtMode(mode: FmtMode): FmtMode {
  const at = FMT_MODES.findIndex((m) => m.mode === mode);
  return FMT_MODES[(at + 1) % FMT_MODES.length]!.mode;
}

/** The first-time confirmation is remembered under this key as "1". */
export const AGENT_OK_KEY = 'quillnest-agent-ok';

export const CAPTURE_TEXTS = {
  help: [
    '自动把已装 CLI 编码工具的会话转录归档成 Markdown，收进工作空间对应目录；会话静止 90 秒后自动转存。',
    '开启前存在的历史会话不自动收，由「导入」按钮一次性转存。会话内出现的一切文本都会被收录，密钥与机密亦然。',
  ],
  helpTitle: '对话收集说明',
  noSource: '未检测到已支持的 CLI 工具（Claude Code / Qoder / OpenClaw / Codex）',
  switchTitle: '会话完成后自动归档为 Markdown',
  confirm: '开启后各工具会话完成会自动归档成 Markdown 存进工作空间。终端中出现的一切文本都会包含，密钥与机密亦然。',
  decline: '先不了',
  accept: '开启',
  importing: '归档中…',
  switchedOn: '对话收集已开启',
  switchedOff: '对话收集已关闭',
} as const;

/** The status before the first answer. */
export const NO_AGENT_STATUS: AgentStatus = { enabled: false, ready: false, pending: 0, sources: [] };

export function importButtonLabel(pending: number): string {
  return `导入历史对话（${pending} 篇）`;
}

/** The disclosure row above the source grid. */
export function sourcesSummary(status: AgentStatus): string {
  if (status.enabled && status.pending === 0) return '历史对话全部归档';
  const ready = status.sources.filter((s) => s.ready).length;
  return `${status.sources.length} 个来源 · ${ready} 个就绪`;
}

export interface SourceTile {
  name: string;
  ready: boolean;
  count: string;
  title: string;
}

export function sourceTile(source: AgentSource): SourceTile {
  return source.ready
    ? { name: source.name, ready: true, count: String(source.files), title: `${source.name}：${source.files} 篇转录` }
    : { name: source.name, ready: false, count: '未装', title: `${source.name}：未安装` };
}

export function importedToast(notes: number): string {
  return notes === 0 ? '没有可导入的历史对话' : `已归档 ${notes} 篇历史对话`;
}

/** The toast after a capture pass wrote notes. */
export function capturedToast(notes: number): string {
  return `已归档 ${notes} 篇对话`;
}

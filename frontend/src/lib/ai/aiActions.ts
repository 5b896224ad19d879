// The AI assist's records and rules that need no backend: the six actions,
// the providers, the preview of what would be sent and the expansion check.

import type { AiActionId, AiProvider, AiRequestArgs } from '../ipc/commands.ts';

export type AiRequest = AiRequestArgs;

export interface AiAction {
  id: AiActionId;
  label: string;
  needsSelection: boolean;
  hint: string;
}

/** In button order. */
export const AI_ACTIONS: readonly AiAction[] = [
  { id: 'polish', label: '润色', needsSelection: true, hint: '把选中的段落改得更通顺、得体' },
  { id: 'continue', label: '续写', needsSelection: true, hint: '顺着选中内容往下写一段' },
  { id: 'summarize', label: '摘要', needsSelection: true, hint: '提炼选中内容的要点' },
  { id: 'translate', label: '翻译', needsSelection: true, hint: '把选中内容译成英文' },
  { id: 'outline', label: '从零起稿', needsSelection: false, hint: '给一个主题/场景，生成大纲与方向' },
  { id: 'brainstorm', label: '头脑风暴', needsSelection: false, hint: '围绕主题发散思路与角度' },
];

export function actionOf(id: AiActionId): AiAction {
  return AI_ACTIONS.find((a) => a.id === id) ?? AI_ACTIONS[0]!;
}

/** The provider choices of the settings, in list order. */
export const AI_PROVIDERS: readonly { id: AiProvider; name: string }[] = [
  { id: 'anthropic', name: 'Anthropic' },
  { id: 'openai', name: 'OpenAI' },
  { id: 'openrouter', name: 'OpenRouter' },
  { id: 'openai_compat', name: 'OpenAI 兼容' },
  { id: 'local', name: '本地模型' },
];

export function providerName(id: string): string {
  return AI_PROVIDERS.find((p) => p.id === id)?.name ?? id;
}

/** Empty for openai_compat: the settings ask for a model. */
export const DEFAULT_MODELS: Readonly<Record<AiProvider, string>> = {
  anthropic: 'claude-3-5-sonnet-20241022',
  openai: 'gpt-4o-mini',
  openrouter: 'openai/gpt-4o-mini',
  local: 'llama3',
  openai_compat: '',
};

export const DEFAULT_LOCAL_BASE_URL = 'http://127.0.0.1:11434';

export const CONTEXT_LIMIT = 2000;
export const EXPANSION_LIMIT = 3;

/** Unicode code points, as the counts shown to the user. */
export function codePoints(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

export function cutContext(context: string): string {
  if (codePoints(context) <= CONTEXT_LIMIT) return context;
  return [...context].slice(0, CONTEXT_LIMIT).join('') + '…（已截断，仅取上下文摘要）';
}

/** What the user may review before a request is sent. */
export interface AiPreview {
  selection: string;
  context: string;
  contextChars: number;
  total: number;
  onlySelection: true;
}

export function previewOf(selection: string, context: string): AiPreview {
  const contextChars = codePoints(context);
  return { selection, context, contextChars, total: codePoints(selection) + contextChars, onlySelection: true };
}

const EXEMPT: ReadonlySet<AiActionId> = new Set(['continue', 'outline', 'brainstorm']);

/** False when a rewrite came back more than three times as long as the selection. */
export function withinExpansion(selectionChars: number, result: string, action: AiActionId): boolean {
  return selectionChars === 0 || EXEMPT.has(action) || codePoints(result) <= EXPANSION_LIMIT * selectionChars;
}

// The rules of the AI settings section: switching the assist on behind the
// privacy confirmation, and what the model rows show.

import type { PrefStorage } from '../prefs/storage.ts';
import type { AiAssistStore } from './aiStore.svelte.ts';

/** "1" once the user accepted the privacy confirmation. */
export const PRIVACY_OK_KEY = 'quillnest-ai-ok';

export const ASSIST_ON = 'AI 编辑已开启';
export const ASSIST_OFF = 'AI 编辑已关闭';
export const KEY_UNREADABLE = '已保存的 API Key 无法读取（系统密钥环不可用或已更换），已原样保留；输入新的 Key 即可替换';

/**
 * The switch was clicked: the toast to show, or 'confirm' when the privacy
 * confirmation must be accepted first.
 */
export function toggleAssist(store: AiAssistStore, storage: PrefStorage): string | 'confirm' {
  if (store.enabled) {
    store.enabled = false;
    return ASSIST_OFF;
  }
  if (!storage.readConfirmed(PRIVACY_OK_KEY)) return 'confirm';
  store.enabled = true;
  return ASSIST_ON;
}

/** "已知晓，开启": switches on and remembers the confirmation. */
export function confirmAssist(store: AiAssistStore, storage: PrefStorage): string {
  store.enabled = true;
  storage.writeText(PRIVACY_OK_KEY, '1');
  return ASSIST_ON;
}

/** The verify row needs something to verify: a local server, or a key (and, for a compatible endpoint, its address and model). */
export function verifyRowShown(store: AiAssistStore): boolean {
  if (store.provider === 'local') return true;
  if (store.keyDraft.trim() === '') return false;
  return store.provider !== 'openai_compat' || (store.customEndpoint.trim() !== '' && store.model.trim() !== '');
}

export function verifyStatus(store: AiAssistStore): { text: string; tone: 'ok' | 'fail' | '' } {
  if (store.verifyState === 'checking') return { text: '验证中…', tone: '' };
  if (store.verified) return { text: '✓ 已通过', tone: 'ok' };
  if (store.verifyState === 'fail') return { text: '✕ 未通过', tone: 'fail' };
  return { text: '未验证', tone: '' };
}

/** What the settings say about the stored settings: a refused save, a stored key that could not be read. */
export function storageNotices(store: AiAssistStore): string[] {
  const notices: string[] = [];
  if (store.saveError !== null) notices.push(store.saveError);
  if (store.keyUnreadable && store.keyDraft === '') notices.push(KEY_UNREADABLE);
  return notices;
}

export function modelPlaceholder(provider: string): string {
  if (provider === 'local') return 'llama3';
  if (provider === 'openai_compat') return '如 deepseek-flash';
  return '默认随厂商';
}

// The update check's pure parts: comparing versions and the texts shown.

import type { UpdateInfo } from '../ipc/commands.ts';

/** A part's leading decimal integer (white space and a sign allowed); none counts 0. */
function partValue(part: string): number {
  const n = parseInt(part, 10);
  return Number.isNaN(n) ? 0 : n;
}

/** True when `a` is a later version than `b`, compared part by part on ".". */
export function versionNewer(a: string, b: string): boolean {
  const pa = a.split('.').map(partValue);
  const pb = b.split('.').map(partValue);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

export const UPDATE_TEXTS = {
  dismissTitle: '暂不提醒',
  upToDate: '已是最新版本',
  failed: (error: string) => `检查更新失败：${error}`,
  opening: (version: string) => `发现新版本 ${version}，正在打开下载…`,
  badge: (version: string) => `新版本 ${version}`,
};

export function badgeTitle(info: UpdateInfo): string {
  return `发现新版本 ${info.version}` + (info.notes ? `：${info.notes}` : '');
}

// Where a stored provider key may go: the native side keeps a key only with
// the provider and endpoint it was saved with, and so does the page when it
// asks for a key it could not read to be kept.

import type { ByokConfig } from '../ipc/commands.ts';

/** These are reached at their own fixed hosts; the others at the record's address. */
const FIXED_HOSTS = new Set(['anthropic', 'openai', 'openrouter']);

export function sameKeyDestination(
  saved: Pick<ByokConfig, 'provider' | 'localBaseUrl'>,
  next: Pick<ByokConfig, 'provider' | 'localBaseUrl'>,
): boolean {
  if (saved.provider !== next.provider) return false;
  return FIXED_HOSTS.has(next.provider) || saved.localBaseUrl.trim() === next.localBaseUrl.trim();
}

// The workspace listing as the page keeps it.

import type { VaultEntry } from '../ipc/commands.ts';

/**
 * Each entry's absolute path made again as the workspace root joined to its
 * `rel`. The engine keeps such a join as two references until its text is
 * read, and the tree reads the paths of the few rows it draws: the page then
 * holds each path's text once (in `rel`) instead of twice, megabytes at tens
 * of thousands of notes. An entry whose path is not the root and its `rel`
 * keeps its own; the entries are changed in place and returned.
 */
export function sharePathText(entries: VaultEntry[]): VaultEntry[] {
  const first = entries[0];
  if (!first) return entries;
  const root = first.path.slice(0, first.path.length - first.rel.length);
  for (const entry of entries) {
    const { path, rel } = entry;
    if (path.length === root.length + rel.length && path.startsWith(root) && path.endsWith(rel)) entry.path = root + rel;
  }
  return entries;
}

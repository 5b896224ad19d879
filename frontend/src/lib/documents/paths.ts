// Paths as the front-end reads them: "/" is the only separator.

export { fileNameOf } from '../frame/frame.ts';
import { fileNameOf } from '../frame/frame.ts';

/** True when `path` lies inside the folder `folder` (at any depth). */
export function isUnder(path: string, folder: string): boolean {
  return path.startsWith(folder + '/');
}

/** A name without a final ".md" or ".markdown" (any case). */
export function withoutNoteExtension(name: string): string {
  const tail = name.slice(-9).toLowerCase();
  if (tail.endsWith('.markdown')) return name.slice(0, -9);
  if (tail.endsWith('.md')) return name.slice(0, -3);
  return name;
}

/** The file name of a path without its note extension: what the user calls the note. */
export function noteName(path: string): string {
  return withoutNoteExtension(fileNameOf(path));
}

/** The path with the prefix `from` replaced by `to`: where a document goes when its file or folder moves. */
export function movedPath(path: string, from: string, to: string): string {
  return to + path.slice(from.length);
}

/** `path` relative to the folder `from`, both absolute ("../" to climb). */
export function relativePath(from: string, path: string): string {
  const a = from.split('/').filter(Boolean);
  const b = path.split('/').filter(Boolean);
  let same = 0;
  while (same < a.length && same < b.length - 1 && a[same] === b[same]) same++;
  return [...a.slice(same).map(() => '..'), ...b.slice(same)].join('/');
}

/**
 * How a note links a workspace-relative image: as it is inside the workspace
 * (the preview and the exports resolve "images/" there), relative to its own
 * folder from a note elsewhere, so that the link holds on disk.
 */
export function imageLinkFor(notePath: string | null, root: string, rel: string): string {
  if (notePath === null || root === '' || isUnder(notePath, root)) return rel;
  const link = relativePath(notePath.slice(0, notePath.lastIndexOf('/')), `${root}/${rel}`);
  // Percent-encoded, so that a space or a bracket in a folder's name keeps the link whole.
  return link.split('/').map(encodeURIComponent).join('/');
}

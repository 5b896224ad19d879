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

// Small readings of a document's text for the status bar and the title
// auto-rename.

/** Unicode code points: UTF-16 units less one for each surrogate pair. */
export function countCodePoints(text: string): number {
  let pairs = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        pairs++;
        i++;
      }
    }
  }
  return text.length - pairs;
}

/** Code points of a note's text as the editor holds it: a CR LF or a lone CR is one line break. */
export function countNoteChars(text: string): number {
  const n = countCodePoints(text);
  if (!text.includes('\r')) return n;
  return n - (text.match(/\r\n/g)?.length ?? 0);
}

/** The character count as the status bar shows it: the locale's digit grouping. */
export function formatCount(n: number): string {
  return n.toLocaleString();
}

/** Hours and minutes of a time, two digits each. */
export function clockTime(at: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The title of a first line that is a level-one heading ("# Title"), or null. */
export function levelOneTitle(line1: string): string | null {
  const m = /^#\s+(.+?)\s*$/.exec(line1);
  return m ? m[1]! : null;
}

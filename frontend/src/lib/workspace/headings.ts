// The headings of a Markdown text, found line by line on the page: ATX and
// setext headings outside fenced code. A line's first non-blank character
// picks the one rule that can apply, so most lines cost one look.

export interface Heading {
  level: number;
  text: string;
  /** 1-based; for a setext heading the line of its first text line. */
  line: number;
}

const FENCE = /^\s{0,3}(`{3,}|~{3,})/;
const ATX = /^\s{0,3}(#{1,6})(?:\s+(.*?))?\s*$/;
const CLOSING_HASHES = /\s+#+\s*$/;
const SETEXT = /^ {0,3}(=+|-+)[ \t]*$/;
const THEMATIC = /^ {0,3}([-*_])[ \t]*(\1[ \t]*){2,}$/;

/** The characters of the regular expressions' `\s`. */
function isWhiteSpace(code: number): boolean {
  if (code > 0x20 && code < 0xa0) return false;
  return (
    code === 0x20 ||
    (code >= 0x09 && code <= 0x0d) ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** The first character that is not white space; empty for a blank line. */
function firstNonBlank(line: string): string {
  for (let i = 0; i < line.length; i++) {
    if (!isWhiteSpace(line.charCodeAt(i))) return line[i]!;
  }
  return '';
}

/** The headings of the lines, in line order. */
export function extractHeadingsFromLines(lines: Iterable<string>): Heading[] {
  const out: Heading[] = [];
  let fenceChar = '';
  let fenceLength = 0;
  let buffer: string[] = [];
  let bufferLine = 0;
  let n = 0;
  for (const line of lines) {
    n++;
    const c = firstNonBlank(line);
    if (fenceChar !== '') {
      // Inside a fence only a closing marker counts.
      if (c === fenceChar) {
        const m = FENCE.exec(line);
        if (m && m[1]![0] === fenceChar && m[1]!.length >= fenceLength && line.trim() === m[1]) fenceChar = '';
      }
      continue;
    }
    if (c === '`' || c === '~') {
      const m = FENCE.exec(line);
      if (m) {
        fenceChar = m[1]![0]!;
        fenceLength = m[1]!.length;
        buffer = [];
        continue;
      }
    } else if (c === '#') {
      const m = ATX.exec(line);
      if (m) {
        buffer = [];
        const text = (m[2] ?? '').replace(CLOSING_HASHES, '').trim();
        if (text !== '') out.push({ level: m[1]!.length, text, line: n });
        continue;
      }
    } else if (c === '=' || c === '-') {
      const m = buffer.length > 0 ? SETEXT.exec(line) : null;
      if (m) {
        out.push({ level: m[1]![0] === '=' ? 1 : 2, text: buffer.join(' ').trim(), line: bufferLine });
        buffer = [];
        continue;
      }
    }
    if (c === '') {
      buffer = [];
      continue;
    }
    if ((c === '-' || c === '*' || c === '_') && THEMATIC.test(line)) {
      buffer = [];
      continue;
    }
    if (buffer.length === 0) bufferLine = n;
    buffer.push(line.trim());
  }
  return out;
}

export function extractHeadings(text: string): Heading[] {
  return extractHeadingsFromLines(text.split('\n'));
}

/** Index of the last heading at or above the cursor line, or -1 above the first one. */
export function currentHeading(headings: readonly Heading[], cursorLine: number): number {
  let current = -1;
  for (let i = 0; i < headings.length; i++) {
    if (headings[i]!.line > cursorLine) break;
    current = i;
  }
  return current;
}

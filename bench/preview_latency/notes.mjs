// Test notes of a given number of top-level blocks, made of real Markdown:
// the read-me and change-log files of the front-end's packages, with a
// formula and a table woven in every so often. Lines that define link
// references or footnotes are left out: a chunk of them draws no block, and
// the note is made to a count of blocks.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

/** The Markdown files below the given folders, in path order. */
export function markdownFiles(dirs) {
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const st = statSync(full, { throwIfNoEntry: false });
      if (st?.isDirectory()) walk(full);
      else if (st?.isFile() && /\.md$/i.test(name)) files.push(full);
    }
  };
  for (const d of dirs) walk(d);
  return files;
}

// A line the engine takes for a possible definition: a "]:" whose label opens
// the line once quote and list markers are passed, or began on a line before.
function mayDefine(line) {
  const end = line.indexOf(']:');
  if (end < 0) return false;
  const lead = line.slice(0, end).replace(/^(?:[ \t]*(?:>|[-+*](?=[ \t])|\d+[.)](?=[ \t])))*[ \t]*/, '');
  return lead.startsWith('[') || !lead.includes('[');
}
const FENCE = /^ {0,3}(```|~~~)/;

/** The blank-line separated chunks of a file, fences kept whole and closed. */
function chunks(text) {
  const out = [];
  let cur = [];
  let fence = null;
  const flush = () => {
    if (cur.length) out.push(cur.join('\n'));
    cur = [];
  };
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    if (mayDefine(line) || /^\s*</.test(line)) continue;
    const f = FENCE.exec(line);
    if (fence) {
      cur.push(line);
      if (f && f[1] === fence) {
        fence = null;
        flush();
      }
      continue;
    }
    if (f) {
      flush();
      fence = f[1];
      cur.push(line);
      continue;
    }
    if (line.trim() === '') flush();
    else cur.push(line);
  }
  if (fence) cur.push(fence);
  flush();
  return out;
}

const WOVEN = [
  (i) => `The cost grows as $O(n \\log n)$ for $n = ${i}$ items, and the bound $\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}$ holds.`,
  (i) => `| field | type | default |\n| --- | --- | ---: |\n| width${i} | number | ${i % 97} |\n| name | string | "note" |`,
  (i) => `$$\n\\int_0^{${i % 9 + 1}} x^2 \\mathrm{d}x = \\frac{${(i % 9) + 1}^3}{3}\n$$`,
];

// Long chunks (whole change logs in one list) are passed over, so that a note
// of 13,000 blocks stays near a megabyte, as notes of that many blocks are.
const MAX_CHUNK = 320;

/**
 * A note of `blocks` chunks (each its own top-level block, give or take a
 * list), or, with `bytes`, of as many chunks as reach that size; the
 * chunks come round again when the files run out.
 */
export function realNote({ blocks = Infinity, bytes = Infinity }, dirs) {
  const all = [];
  for (const file of markdownFiles(dirs)) for (const c of chunks(readFileSync(file, 'utf8'))) if (c.length <= MAX_CHUNK) all.push(c);
  if (all.length === 0 || (bytes === Infinity && all.length < blocks)) throw new Error(`only ${all.length} blocks of Markdown found`);
  const parts = [];
  let size = 0;
  for (let i = 0; parts.length < blocks && size < bytes; i++) {
    parts.push(all[i % all.length]);
    size += Buffer.byteLength(parts[parts.length - 1]) + 2;
    if (parts.length % 25 === 0 && parts.length < blocks) {
      parts.push(WOVEN[(parts.length / 25) % WOVEN.length](parts.length));
      size += Buffer.byteLength(parts[parts.length - 1]) + 2;
    }
  }
  return parts.join('\n\n') + '\n';
}

// Typesets the TeX between dollar signs in a rendered block, in place.
import type { KatexOptions } from 'katex';

/** The part of KaTeX the math pass uses. */
export interface MathTypesetter {
  renderToString(tex: string, options: KatexOptions): string;
}

export interface MathMatch {
  /** Offsets into the scanned text; `end` is exclusive. */
  start: number;
  end: number;
  tex: string;
  display: boolean;
}

// A line break between text nodes of one run, kept in the joined text so that
// the pieces around a formula can be rebuilt with their breaks.
const BREAK = '\uE000';

// "$$" + the shortest text of at least one character + "$$", or else "$" +
// the shortest text without "$" or a line break + "$".
const MATH = /\$\$([\s\S]+?)\$\$|\$([^$\n\uE000]+?)\$/g;

/** The formulas of a text, left to right, without overlap. */
export function findMath(text: string): MathMatch[] {
  const found: MathMatch[] = [];
  for (const m of text.matchAll(MATH)) {
    const display = m[1] !== undefined;
    const inner = (m[1] ?? m[2] ?? '').replaceAll(BREAK, '');
    found.push({ start: m.index, end: m.index + m[0].length, tex: inner.trim(), display });
  }
  return found;
}

function insideCode(node: Node): boolean {
  return node.parentElement?.closest('pre, code') != null;
}

function isRunPart(node: Node): boolean {
  return node.nodeType === 3 || (node.nodeType === 1 && (node as Element).localName === 'br');
}

/**
 * Runs of sibling text nodes and line breaks that hold a "$" and lie outside
 * code. The engine renders every line break of a paragraph as a `br`, so a
 * display formula written over several lines spans such a run; a formula that
 * the Markdown renderer cut with an element (emphasis from underscores) does
 * not, and stays text.
 */
function collectRuns(root: HTMLElement): Node[][] {
  const texts: Node[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  const taken = new Set<Node>();
  const runs: Node[][] = [];
  for (const node of texts) {
    if (taken.has(node) || !node.nodeValue?.includes('$') || insideCode(node)) continue;
    let first: Node = node;
    while (first.previousSibling && isRunPart(first.previousSibling)) first = first.previousSibling;
    const run: Node[] = [];
    for (let n: Node | null = first; n && isRunPart(n); n = n.nextSibling) {
      run.push(n);
      taken.add(n);
    }
    runs.push(run);
  }
  return runs;
}

function appendText(doc: Document, out: Node[], text: string): void {
  const parts = text.split(BREAK);
  parts.forEach((part, i) => {
    if (i > 0) out.push(doc.createElement('br'));
    if (part) out.push(doc.createTextNode(part));
  });
}

/** Typesets every formula of an element's text; bad TeX shows KaTeX's error rendering. */
export function renderMath(root: HTMLElement, katex: MathTypesetter): void {
  const doc = root.ownerDocument;
  for (const run of collectRuns(root)) {
    const text = run.map((n) => (n.nodeType === 3 ? n.nodeValue : BREAK)).join('');
    const matches = findMath(text);
    if (!matches.length) continue;
    const pieces: Node[] = [];
    let at = 0;
    for (const m of matches) {
      appendText(doc, pieces, text.slice(at, m.start));
      const span = doc.createElement('span');
      // KaTeX's own output; `trust` stays off, so no formula can add links or images.
      span.innerHTML = katex.renderToString(m.tex, { displayMode: m.display, throwOnError: false });
      pieces.push(span);
      at = m.end;
    }
    appendText(doc, pieces, text.slice(at));
    const first = run[0]!;
    const parent = first.parentNode!;
    for (const p of pieces) parent.insertBefore(p, first);
    for (const n of run) parent.removeChild(n);
  }
}

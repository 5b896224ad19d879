// Typesets the formulas of a rendered block in place. The engine finds them
// in the note's own text and hands each over as typed, in a span of class
// "md-math", so no Markdown rule has touched the TeX and no dollar sign
// outside such a span is read as math.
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

/** The class of the engine's element around one formula. */
export const MATH_CLASS = 'md-math';

// "$$" + the shortest text of at least one character + "$$", or else "$" +
// the shortest text without "$" or a line break + "$".
const MATH = /\$\$([\s\S]+?)\$\$|\$([^$\n]+?)\$/g;

/** The formulas of a text, left to right, without overlap. */
export function findMath(text: string): MathMatch[] {
  const found: MathMatch[] = [];
  for (const m of text.matchAll(MATH)) {
    const display = m[1] !== undefined;
    found.push({ start: m.index, end: m.index + m[0].length, tex: (m[1] ?? m[2] ?? '').trim(), display });
  }
  return found;
}

/** Typesets every formula the engine marked; bad TeX shows KaTeX's error rendering. */
export function renderMath(root: HTMLElement, katex: MathTypesetter): void {
  for (const span of root.querySelectorAll<HTMLElement>(`span.${MATH_CLASS}`)) {
    // Typeset already: it holds KaTeX's elements, no longer its source.
    if (span.firstElementChild) continue;
    const source = span.textContent ?? '';
    const [m] = findMath(source);
    if (!m || m.start !== 0 || m.end !== source.length) continue;
    // KaTeX's own output; `trust` stays off, so no formula can add links or images.
    span.innerHTML = katex.renderToString(m.tex, { displayMode: m.display, throwOnError: false });
  }
}

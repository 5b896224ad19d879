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

/**
 * What a formula may ask for: sizes (of rules, spaces, boxes) in ems, and
 * macro expansions, so that no formula grows over the page or hangs it.
 */
export const MATH_LIMITS = { maxSize: 20, maxExpand: 1000 } as const;

// KaTeX's color for bad TeX, as it marks a parse error.
const ERROR_COLOR = '#cc0000';

/**
 * Typesets every formula the engine marked. A formula KaTeX cannot typeset
 * shows its source marked as an error and leaves the others to be typeset.
 */
export function renderMath(root: HTMLElement, katex: MathTypesetter): void {
  for (const span of root.querySelectorAll<HTMLElement>(`span.${MATH_CLASS}`)) {
    // Typeset already: it holds KaTeX's elements, no longer its source.
    if (span.firstElementChild) continue;
    const source = span.textContent ?? '';
    const [m] = findMath(source);
    if (!m || m.start !== 0 || m.end !== source.length) continue;
    try {
      // KaTeX's own output; `trust` stays off, so no formula can add links or images.
      span.innerHTML = katex.renderToString(m.tex, { displayMode: m.display, throwOnError: false, ...MATH_LIMITS });
    } catch (e: unknown) {
      // Bad TeX comes back marked by KaTeX itself; what it throws past its
      // parser (a font nesting it has no metrics for) is marked the same way.
      span.replaceChildren(errorMark(m.tex, e));
    }
  }
}

function errorMark(tex: string, error: unknown): HTMLElement {
  const mark = document.createElement('span');
  mark.className = 'katex-error';
  mark.title = String(error);
  mark.setAttribute('style', `color:${ERROR_COLOR}`);
  mark.textContent = tex;
  return mark;
}

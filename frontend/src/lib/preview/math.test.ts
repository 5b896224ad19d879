// @vitest-environment happy-dom
import katex from 'katex';
import { describe, expect, it } from 'vitest';
import { MATH_LIMITS, findMath, renderMath } from './math.ts';

function typeset(html: string): HTMLElement {
  const el = document.createElement('div');
  el.innerHTML = html;
  renderMath(el, katex);
  return el;
}

/** The TeX of each typeset formula (KaTeX keeps it in an annotation), in order. */
const formulas = (el: HTMLElement) =>
  [...el.querySelectorAll('.katex')].map((k) => ({
    tex: k.querySelector('annotation')?.textContent,
    display: k.parentElement?.classList.contains('katex-display') ?? false,
  }));

const marked = (source: string) => `<span class="md-math">${source}</span>`;

describe('renderMath', () => {
  it.each([
    { html: `<p>costs ${marked('$5 and $')}6</p>`, want: [{ tex: '5 and', display: false }], text: 'costs 6' },
    { html: '<p>costs $5</p>', want: [], text: 'costs $5' },
    { html: `<p>${marked('$x$')} and ${marked('$$y$$')}</p>`, want: [{ tex: 'x', display: false }, { tex: 'y', display: true }], text: ' and ' },
    { html: `<p>${marked('$$\na+b\n$$')}</p>`, want: [{ tex: 'a+b', display: true }], text: '' },
    { html: `<p>before<br />\n${marked('$$\nx^2\n$$')}<br />\nafter</p>`, want: [{ tex: 'x^2', display: true }], text: 'before\n\nafter' },
    // Dollar signs outside the engine's spans (escaped ones, code) stay text.
    { html: `<p>$5 and $6 ${marked('$x$')}</p>`, want: [{ tex: 'x', display: false }], text: '$5 and $6 ' },
    { html: `<p>a ${marked('$x$')} <code>$y$</code></p>`, want: [{ tex: 'x', display: false }], text: 'a  $y$' },
    { html: '<pre><code>let $a$ = 1</code></pre>', want: [], text: 'let $a$ = 1' },
    { html: `<p>${marked('$a*b*c$')} ${marked('$a &lt; b$')}</p>`, want: [{ tex: 'a*b*c', display: false }, { tex: 'a < b', display: false }], text: ' ' },
    { html: `<ul><li>${marked('$\\alpha$')} <strong>${marked('$\\beta$')}</strong></li></ul>`, want: [{ tex: '\\alpha', display: false }, { tex: '\\beta', display: false }], text: ' ' },
  ])('$html', ({ html, want, text }) => {
    const el = typeset(html);
    expect(formulas(el)).toEqual(want);
    // Without the formulas what stays is the text around them.
    for (const k of el.querySelectorAll('.katex')) (k.closest('.katex-display') ?? k).parentElement?.remove();
    expect(el.textContent).toBe(text);
  });

  it('typesets a formula once when the pass runs again', () => {
    const el = typeset(`<p>${marked('$x^2$')}</p>`);
    const once = el.innerHTML;
    renderMath(el, katex);
    expect(el.innerHTML).toBe(once);
    expect(formulas(el)).toEqual([{ tex: 'x^2', display: false }]);
  });

  it('keeps the line breaks around a formula in a paragraph', () => {
    const el = typeset(`<p>one<br />\n${marked('$$x$$')}<br />\ntwo</p>`);
    expect(el.querySelectorAll('br')).toHaveLength(2);
    expect(el.querySelector('p')!.firstChild!.textContent).toBe('one');
  });

  it('shows bad TeX as KaTeX renders errors, without throwing', () => {
    const el = typeset(`<p>${marked('$\\frac{1$')} and more</p>`);
    expect(el.querySelector('.katex-error')).not.toBeNull();
    expect(el.textContent).toContain('and more');
  });

  // KaTeX throws plain errors past its parser (font nestings it has no metrics
  // for); such a formula shows its source marked as an error, as bad TeX does,
  // and the formulas around it are typeset.
  it.each(['\\texttt{\\textbf{ls}}', '\\textit{\\texttt{x}}', '\\textsf{\\textbf{\\textit{x}}}', '\\frac{1'])(
    'keeps a formula KaTeX fails on (%s) to itself',
    (tex) => {
      const el = typeset(`<p>${marked('$a$')} ${marked(`$${tex}$`)} ${marked('$$b$$')}</p>`);
      const error = el.querySelector<HTMLElement>('.katex-error');
      expect(error?.textContent).toBe(tex);
      expect(error?.getAttribute('style')).toBe('color:#cc0000');
      expect(error?.title).toMatch(/\S/);
      expect(formulas(el)).toEqual([{ tex: 'a', display: false }, { tex: 'b', display: true }]);
    },
  );

  it('caps the sizes a formula asks for', () => {
    const el = typeset(`<p>${marked('$\\rule{400em}{300em}$')}</p>`);
    const rule = el.querySelector<HTMLElement>('.rule');
    expect(rule).not.toBeNull();
    for (const side of [rule!.style.borderRightWidth, rule!.style.borderTopWidth]) {
      expect(parseFloat(side)).toBeLessThanOrEqual(MATH_LIMITS.maxSize);
    }
  });

  it('never trusts commands that reach outside the formula', () => {
    const el = typeset(`<p>${marked('$\\href{javascript:alert(1)}{x}$')} ${marked('$\\includegraphics{images/a.png}$')}</p>`);
    expect(el.querySelector('a')).toBeNull();
    expect(el.querySelector('img')).toBeNull();
  });
});

describe('findMath', () => {
  it('scans left to right without overlap, shortest first', () => {
    expect(findMath('$a$$b$ $$c$$d$$').map((m) => m.tex)).toEqual(['a', 'b', 'c']);
  });
});

// @vitest-environment happy-dom
import katex from 'katex';
import { describe, expect, it } from 'vitest';
import { findMath, renderMath } from './math.ts';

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

describe('renderMath', () => {
  it.each([
    { html: '<p>costs $5 and $6</p>', want: [{ tex: '5 and', display: false }], text: 'costs 6' },
    { html: '<p>costs $5</p>', want: [], text: 'costs $5' },
    { html: '<p>$x$ and $$y$$</p>', want: [{ tex: 'x', display: false }, { tex: 'y', display: true }], text: ' and ' },
    { html: '<p>$$<br />\na+b<br />\n$$</p>', want: [{ tex: 'a+b', display: true }], text: '' },
    { html: '<p>before<br />\n$$<br />\nx^2<br />\n$$<br />\nafter</p>', want: [{ tex: 'x^2', display: true }], text: 'before\n\nafter' },
    { html: '<p>a $x$ <code>$y$</code></p>', want: [{ tex: 'x', display: false }], text: 'a  $y$' },
    { html: '<pre><code>let $a$ = 1</code></pre>', want: [], text: 'let $a$ = 1' },
    { html: '<p>$a<em>b</em>c$</p>', want: [], text: '$abc$' },
    { html: '<p>a $x\ny$ b</p>', want: [], text: 'a $x\ny$ b' },
    { html: '<ul><li>$\\alpha$ <strong>$\\beta$</strong></li></ul>', want: [{ tex: '\\alpha', display: false }, { tex: '\\beta', display: false }], text: ' ' },
  ])('$html', ({ html, want, text }) => {
    const el = typeset(html);
    expect(formulas(el)).toEqual(want);
    // Without the formulas what stays is the text around them.
    for (const k of el.querySelectorAll('.katex')) (k.closest('.katex-display') ?? k).parentElement?.remove();
    expect(el.textContent).toBe(text);
  });

  it('keeps the line breaks around a formula in a paragraph', () => {
    const el = typeset('<p>one<br />\n$$x$$<br />\ntwo</p>');
    expect(el.querySelectorAll('br')).toHaveLength(2);
    expect(el.querySelector('p')!.firstChild!.textContent).toBe('one');
  });

  it('shows bad TeX as KaTeX renders errors, without throwing', () => {
    const el = typeset('<p>$\\frac{1$ and more</p>');
    expect(el.querySelector('.katex-error')).not.toBeNull();
    expect(el.textContent).toContain('and more');
  });

  it('never trusts commands that reach outside the formula', () => {
    const el = typeset('<p>$\\href{javascript:alert(1)}{x}$ $\\includegraphics{images/a.png}$</p>');
    expect(el.querySelector('a')).toBeNull();
    expect(el.querySelector('img')).toBeNull();
  });
});

describe('findMath', () => {
  it('scans left to right without overlap, shortest first', () => {
    expect(findMath('$a$$b$ $$c$$d$$').map((m) => m.tex)).toEqual(['a', 'b', 'c']);
  });
});

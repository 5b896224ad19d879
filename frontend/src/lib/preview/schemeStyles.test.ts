// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { installSchemeStyles, lightHighlightCss } from './schemeStyles.ts';

describe('code-highlight style sheets', () => {
  it('replaces the two sheets in their layer, leaves the unused scheme disabled and remembers the light CSS', () => {
    document.documentElement.dataset.theme = 'dark';
    installSchemeStyles('.tok-a{color:white}', '.tok-a{color:black}');
    installSchemeStyles('.tok-b{color:white}', '.tok-b{color:black}');
    const sheets = [...document.querySelectorAll<HTMLStyleElement>('style[data-scheme]')];
    expect(sheets.map((s) => [s.dataset.scheme, s.textContent, s.disabled])).toEqual([
      ['dark', '@layer highlight {\n.tok-b{color:white}\n}', false],
      ['light', '@layer highlight {\n.tok-b{color:black}\n}', true],
    ]);
    expect(lightHighlightCss()).toBe('@layer highlight {\n.tok-b{color:black}\n}');
  });
});

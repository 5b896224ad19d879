import { describe, expect, it } from 'vitest';
import { selectorVerdict, splitSelectorList } from './selectors.ts';

describe('splitSelectorList', () => {
  it.each([
    ['h1, h2', ['h1', 'h2']],
    ['a[title="x, y"], b', ['a[title="x, y"]', 'b']],
    ["a[title='x,(y'], b", ["a[title='x,(y']", 'b']],
    [':is(h1, h2) p, q', [':is(h1, h2) p', 'q']],
    ['h1,,h2', ['h1', '', 'h2']],
    ['h1, ', ['h1']],
    ['  ', []],
  ])('%s', (text, expected) => {
    expect(splitSelectorList(text)).toEqual(expected);
  });
});

describe('selectorVerdict', () => {
  it.each([
    ['h1', 'github', 'keep'],
    ['#main h2', 'github', 'drop'],
    ['.pv-github h1', 'github', 'keep'],
    ['.pv-notion h1', 'github', 'drop'],
    ['.pv-github h1', '', 'drop'],
    ['.sidebar a', 'github', 'drop'],
    ['.measure > .md-block', 'github', 'drop'],
    ['article.measure p', 'github', 'keep'],
    ['.footnotes li, .footnote-ref', 'github', 'keep'],
    ['.tok-keyword', '', 'keep'],
    ['[data-theme="dark"] p', 'github', 'drop'],
    ["[ data-theme = 'Dark-blue' ] p", 'github', 'drop'],
    ['[data-theme=light] p', 'github', 'keep'],
    ['body', 'github', 'drop'],
    ['HTML', 'github', 'drop'],
    ['body.pv', 'github', 'drop'],
    ['body p', 'github', 'keep'],
    ['div > body', 'github', 'drop'],
    ['.tok-a::-webkit-scrollbar', 'github', 'drop'],
    ['::scrollbar-thumb', 'github', 'drop'],
    [':root', 'github', 'keep'],
    ['*', 'github', 'keep'],
    ['a:hover', 'github', 'keep'],
    ['', 'github', 'drop'],
  ])('%s with style "%s": %s', (selector, styleId, verdict) => {
    expect(selectorVerdict(selector, styleId)).toBe(verdict);
  });
});

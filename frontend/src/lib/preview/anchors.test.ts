// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { findHeading, headingAnchors } from './anchors.ts';

describe('heading anchors', () => {
  const texts = ['Intro', 'Intro', 'Intro 1', 'Intro', '', '标题', '标题'];

  it('gives a heading whose slug an earlier one took the first free number', () => {
    expect(headingAnchors(texts)).toEqual(['intro', 'intro-1', 'intro-1-1', 'intro-2', '', '标题', '标题-1']);
  });

  it.each([
    ['intro', 0],
    ['intro-1', 1],
    ['intro-1-1', 2],
    ['intro-2', 3],
    ['Intro 1', 2],
    ['标题-1', 6],
    ['intro-3', -1],
  ])('#%s leads to heading %i', (anchor, index) => {
    const headings = texts.map((t) => {
      const h = document.createElement('h2');
      h.textContent = t;
      return h;
    });
    expect(findHeading(headings, anchor)).toBe(index < 0 ? null : headings[index]);
  });
});

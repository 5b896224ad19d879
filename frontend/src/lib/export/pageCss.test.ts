// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { previewStylesText } from '../preview/styleSheet.ts';
import {
  CSSFontFaceRule,
  CSSKeyframesRule,
  CSSLayerBlockRule,
  CSSMediaRule,
  CSSStyleRule,
  CSSSupportsRule,
  foreignSheet,
  sheet,
} from './fakeSheets.ts';
import { collectPageCss, filterAppCss, pageColourRule, textSizeRule } from './pageCss.ts';

const appSheet = sheet([
  new CSSStyleRule('h1, #main h2', 'color: red;'),
  new CSSStyleRule('body', 'margin: 0;'),
  new CSSStyleRule('body p', 'line-height: 1.7;'),
  new CSSStyleRule('[data-theme="dark"] p', 'color: white;'),
  new CSSStyleRule('.pv-github h1, .pv-notion h1', 'font-weight: 600;'),
  new CSSStyleRule('.sidebar', 'width: 240px;'),
  new CSSMediaRule('(max-width: 600px)', [new CSSStyleRule('#app', 'display: block;')]),
  new CSSMediaRule('print', [new CSSStyleRule('.sidebar', 'display: none;'), new CSSStyleRule('pre', 'white-space: pre-wrap;')]),
  new CSSSupportsRule('(display: grid)', [new CSSStyleRule('table', 'display: grid;')]),
  new CSSLayerBlockRule('', [new CSSStyleRule('blockquote', 'margin: 0;')]),
  new CSSLayerBlockRule('base', [new CSSStyleRule('.statusbar', 'height: 24px;')]),
  new CSSFontFaceRule('font-family: Inter; src: url(inter.woff2)'),
  new CSSKeyframesRule('spin'),
]);

describe('filterAppCss', () => {
  it('keeps the rules and blocks that can style exported content', () => {
    const scheme = document.createElement('style');
    scheme.dataset.scheme = 'light';
    const css = filterAppCss('github', [
      appSheet,
      foreignSheet(),
      sheet([new CSSStyleRule('p', 'color: blue;')], { disabled: true }),
      sheet([new CSSStyleRule('.tok-keyword', 'color: purple;')], { ownerNode: scheme }),
    ]);
    expect(css.split('\n')).toEqual([
      'h1{color: red;}',
      'body p { line-height: 1.7; }',
      '.pv-github h1{font-weight: 600;}',
      '@media print{pre { white-space: pre-wrap; }}',
      '@supports (display: grid){table { display: grid; }}',
      '@layer {blockquote { margin: 0; }}',
    ]);
  });

  it('drops every preview-style rule for slides', () => {
    expect(filterAppCss('', [appSheet])).not.toContain('pv-');
  });

  it('reads the sheets again when one arrives, goes or gains rules', () => {
    const rules = [new CSSStyleRule('p', 'color: blue;')];
    const own = sheet(rules);
    expect(filterAppCss('github', [own])).toBe('p { color: blue; }');
    rules.push(new CSSStyleRule('h1', 'color: red;'));
    expect(filterAppCss('github', [own])).toBe('p { color: blue; }\nh1 { color: red; }');
    const styles = sheet([new CSSStyleRule('.measure.pv-github p', 'margin: 0;')]);
    expect(filterAppCss('github', [own, styles])).toContain('.pv-github p');
    expect(filterAppCss('notion', [own, styles])).not.toContain('.pv-github p');
    expect(filterAppCss('github', [own])).not.toContain('.pv-github p');
  });
});

describe('page colours and text size', () => {
  it.each([
    ['rgb(250, 250, 250)', 'rgb(0, 0, 0)', ''],
    ['rgb(255, 255, 255)', 'rgb(0, 0, 0)', ''],
    ['transparent', 'rgb(0, 0, 0)', ''],
    ['', 'rgb(0, 0, 0)', ''],
    ['rgb(7, 10, 20)', 'rgb(230, 230, 230)', 'body{background:rgb(7, 10, 20);color:rgb(230, 230, 230);}\n'],
    ['rgba(0, 0, 0, 0)', 'rgb(30, 30, 30)', 'body{background:rgba(0, 0, 0, 0);color:rgb(30, 30, 30);}\n'],
    ['rgb(250, 249, 250)', '', 'body{background:rgb(250, 249, 250);}\n'],
  ])('background %s', (bg, color, rule) => {
    expect(pageColourRule(bg, color)).toBe(rule);
  });

  it.each([
    [' 17px', ':root{--text-fs:17px}'],
    ['16.5px', ':root{--text-fs:16.5px}'],
    ['1.2rem', ''],
    ['1000px', ''],
    ['', ''],
  ])('--text-fs "%s"', (value, rule) => {
    expect(textSizeRule(value)).toBe(rule);
  });
});

describe('collectPageCss', () => {
  it('assembles the parts in order and puts the preview styles in front of a short text', async () => {
    document.documentElement.style.setProperty('--text-fs', '17px');
    const article = document.createElement('article');
    article.style.background = 'rgb(7, 10, 20)';
    article.style.color = 'rgb(200, 200, 200)';
    document.body.append(article);
    const css = await collectPageCss('github', '.tok-string{color:green}', {
      sheets: [appSheet],
      article,
      root: document.documentElement,
    });
    const styles = await previewStylesText();
    expect(css.startsWith(`${styles}\n`)).toBe(true);
    const own = css.slice(styles.length + 1);
    expect(own.indexOf('h1{color: red;}')).toBeLessThan(own.indexOf('.tok-string{color:green}'));
    expect(own).toContain('body{background:rgb(7, 10, 20);color:rgb(200, 200, 200);}');
    expect(own.endsWith(':root{--text-fs:17px}')).toBe(true);
  });

  it('leaves a long text as it is', async () => {
    const long = sheet([new CSSStyleRule('p', `margin: ${'0 '.repeat(2500)};`)]);
    const css = await collectPageCss('', '', { sheets: [long], article: null, root: document.documentElement });
    expect(css.startsWith('p {')).toBe(true);
  });
});

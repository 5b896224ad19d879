// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { CSSFontFaceRule, CSSMediaRule, CSSStyleRule, foreignSheet, sheet } from './fakeSheets.ts';
import { embedFace, inlineKatexFonts, toBase64, usedKatexFamilies, woff2Url } from './katexFonts.ts';

const face = (family: string, file: string, weight = 'normal') =>
  new CSSFontFaceRule(`font-family: ${family}; src: url(fonts/${file}) format("woff2"), url(fonts/x.woff) format("woff"); font-weight: ${weight}`);

const katexSheet = sheet([
  face('KaTeX_Main', 'KaTeX_Main-Regular.woff2'),
  face('KaTeX_Main', 'KaTeX_Main-Bold.woff2', 'bold'),
  face('"KaTeX_Math"', 'KaTeX_Math-Italic.woff2'),
  face('KaTeX_Size1', 'KaTeX_Size1-Regular.woff2'),
  new CSSFontFaceRule('font-family: KaTeX_AMS; src: url(fonts/KaTeX_AMS.ttf)'),
  new CSSStyleRule('.katex', 'font-family: KaTeX_Main, serif;'),
  new CSSStyleRule('.katex .mathnormal', 'font-family: KaTeX_Math;'),
  new CSSStyleRule('#app, body', 'display: grid;'),
  new CSSMediaRule('screen', [new CSSStyleRule('.katex-display', 'overflow: auto;')]),
]);

function mathArticle(): HTMLElement {
  const style = document.createElement('style');
  style.textContent = '.katex{font-family:KaTeX_Main,serif}.katex .mathnormal{font-family:"KaTeX_Math"}';
  document.head.append(style);
  const article = document.createElement('article');
  article.innerHTML = '<div class="md-block"><span class="katex"><span class="mathnormal">x</span>+1</span></div>';
  document.body.append(article);
  return article;
}

describe('inlineKatexFonts', () => {
  it('embeds every face of the families the math uses and no other', async () => {
    const loaded: string[] = [];
    const css = await inlineKatexFonts(mathArticle(), [foreignSheet(), katexSheet], async (url) => {
      loaded.push(url.slice(url.lastIndexOf('/') + 1));
      return new Uint8Array([1, 2, 3]).buffer;
    });
    expect(loaded).toEqual(['KaTeX_Main-Regular.woff2', 'KaTeX_Main-Bold.woff2', 'KaTeX_Math-Italic.woff2']);
    const [faces, rules] = [css.slice(0, css.indexOf('\n')), css.slice(css.indexOf('\n') + 1)];
    expect(faces.match(/@font-face/g)).toHaveLength(3);
    expect(faces).toContain('src:url("data:font/woff2;base64,AQID") format("woff2"); font-weight: bold');
    expect(faces).not.toContain('fonts/');
    // Only KaTeX's own rules go along, not the layout that shares its sheet.
    expect(rules).toContain('.katex .mathnormal');
    expect(rules).toContain('@media screen{.katex-display');
    expect(rules).not.toContain('#app');
  });

  it('leaves out a face that cannot be loaded and keeps the rest', async () => {
    const css = await inlineKatexFonts(mathArticle(), [katexSheet], async (url) => {
      if (url.includes('Bold')) throw new Error('404');
      return new Uint8Array([0]).buffer;
    });
    expect(css.match(/@font-face/g)).toHaveLength(2);
    expect(css).toContain('.katex {');
  });

  it('reads each font once, and one that failed again on the next export', async () => {
    const loaded: string[] = [];
    const load = async (url: string) => {
      loaded.push(url.slice(url.lastIndexOf('/') + 1));
      if (url.includes('Bold') && loaded.length < 4) throw new Error('busy');
      return new Uint8Array([1]).buffer;
    };
    const first = await inlineKatexFonts(mathArticle(), [katexSheet], load);
    const second = await inlineKatexFonts(mathArticle(), [katexSheet], load);
    expect(loaded).toEqual(['KaTeX_Main-Regular.woff2', 'KaTeX_Main-Bold.woff2', 'KaTeX_Math-Italic.woff2', 'KaTeX_Main-Bold.woff2']);
    expect(first.match(/@font-face/g)).toHaveLength(2);
    expect(second.match(/@font-face/g)).toHaveLength(3);
  });

  it('gives nothing for a note without math or a page without KaTeX', async () => {
    const plain = document.createElement('article');
    plain.innerHTML = '<p>x</p>';
    expect(await inlineKatexFonts(plain, [katexSheet])).toBe('');
    expect(await inlineKatexFonts(mathArticle(), [sheet([new CSSStyleRule('p', 'margin: 0;')])])).toBe('');
  });
});

describe('usedKatexFamilies', () => {
  it('tells apart elements alike in class whose parents or inherited fonts differ', () => {
    const style = document.createElement('style');
    style.textContent =
      '.katex{font-family:KaTeX_Main}.katex .mathnormal{font-family:KaTeX_Math}.katex .delim-size1>span{font-family:KaTeX_Size1}.katex .mathcal{font-family:KaTeX_Caligraphic}';
    document.head.append(style);
    const article = document.createElement('article');
    article.innerHTML =
      '<p><span class="katex"><span class="base"><span>a</span></span><span class="delim-size1"><span>(</span></span></span></p>' +
      '<p><span class="katex"><span class="base"><span class="mathcal"><span>b</span></span></span></span></p>' +
      '<p>no math <span>c</span></p>';
    document.body.append(article);
    expect([...usedKatexFamilies(article)].sort()).toEqual(['KaTeX_Caligraphic', 'KaTeX_Main', 'KaTeX_Size1']);
  });
});

describe('font sources', () => {
  it.each([
    ['url("a/KaTeX_Main.woff2") format("woff2")', 'a/KaTeX_Main.woff2'],
    ["url('b.WOFF2?v=3')", 'b.WOFF2?v=3'],
    ['url(c.woff2), url(c.woff)', 'c.woff2'],
    ['url(c.woff), url(c.woff2)', null],
    ['local(KaTeX)', null],
  ])('%s', (src, url) => {
    expect(woff2Url(src)).toBe(url);
  });

  it('replaces only the first src declaration and encodes large fonts piece by piece', () => {
    expect(embedFace('@font-face{font-family:K;src:url(a.woff2);font-display:swap}', 'QQ==')).toBe(
      '@font-face{font-family:K;src:url("data:font/woff2;base64,QQ==") format("woff2");font-display:swap}',
    );
    const bytes = new Uint8Array(100_000).map((_, i) => i % 251);
    expect(toBase64(bytes.buffer)).toBe(Buffer.from(bytes).toString('base64'));
  });
});

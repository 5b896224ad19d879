import { describe, expect, it } from 'vitest';
import { fillTemplate, readingFontLink } from './host-pages.ts';
import { cdnOrigin } from './settings.ts';

const page = '<head><!--reading-font--><title>QuillNest</title></head>';

describe('reading-font link', () => {
  it.each([
    [undefined, '<link rel="stylesheet" href="https://cdn.jsdelivr.net/npm/lxgw-wenkai-webfont@1.7.0/style.css" />'],
    ['https://fonts.example.org', '<link rel="stylesheet" href="https://fonts.example.org/npm/lxgw-wenkai-webfont@1.7.0/style.css" />'],
    ['', ''],
  ])('origin %j', (value, link) => {
    const html = readingFontLink(cdnOrigin(value)).transformIndexHtml.handler(page);
    expect(html).toBe(`<head>${link}<title>QuillNest</title></head>`);
  });

  it.each(['http://cdn.example.org', 'https://cdn.example.org/', 'https://x"><script>'])('refuses %j', (value) => {
    expect(() => cdnOrigin(value)).toThrow(/QUILLNEST_CDN_ORIGIN must be an https origin/);
  });
});

describe('page template', () => {
  it('fills fields with escaped text and refuses unknown ones', () => {
    expect(fillTemplate('<p>{{a}} · {{a}}</p>', { a: 'R&D <x>' })).toBe('<p>R&#38;D &#60;x&#62; · R&#38;D &#60;x&#62;</p>');
    expect(() => fillTemplate('{{b}}', { a: '' })).toThrow('unknown template field {{b}}');
  });
});

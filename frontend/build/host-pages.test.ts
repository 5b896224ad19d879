import { describe, expect, it } from 'vitest';
import { fillTemplate } from './host-pages.ts';
import { cdnOrigin } from './settings.ts';

describe('stylesheet origin', () => {
  it.each([
    [undefined, 'https://cdn.jsdelivr.net'],
    ['https://fonts.example.org:8443', 'https://fonts.example.org:8443'],
    ['', ''],
  ])('%j gives %j', (value, origin) => {
    expect(cdnOrigin(value)).toBe(origin);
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

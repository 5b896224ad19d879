import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { woff2Only } from './katex-fonts.ts';

describe('KaTeX fonts', () => {
  it('keeps one WOFF2 source per face of the shipped style sheet', () => {
    const css = readFileSync(createRequire(import.meta.url).resolve('katex/dist/katex.min.css'), 'utf8');
    const faces = css.match(/@font-face\{[^}]*\}/g) ?? [];
    const kept = woff2Only(css).match(/@font-face\{[^}]*\}/g) ?? [];
    expect(kept).toHaveLength(faces.length);
    expect(faces.length).toBeGreaterThan(15);
    for (const face of kept) expect(face).toMatch(/src:url\(fonts\/KaTeX_[\w-]+\.woff2\) format\("woff2"\)\}/);
  });
});

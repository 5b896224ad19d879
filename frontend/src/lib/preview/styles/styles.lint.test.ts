// The preview-styles sheet must serve the export unchanged: every selector is
// scoped to its style's article and names only classes an export keeps.
import { readFileSync } from 'node:fs';
import postcss from 'postcss';
import type { Rule } from 'postcss';
import { describe, expect, it } from 'vitest';
import { CLASSIC, PREVIEW_STYLES } from '../catalogue.ts';

// Read from disk: the test runner hands style sheets to modules as empty text.
const stylesCss = readFileSync(new URL('./preview-styles.css', import.meta.url), 'utf8');
const baseCss = readFileSync(new URL('./preview-base.css', import.meta.url), 'utf8');

const KEPT_CLASSES = new Set(['measure', 'footnotes', 'footnote-ref', 'footnote-backref', 'blk']);
const ids = new Set(PREVIEW_STYLES.map((s) => s.id).filter((id) => id !== CLASSIC));

/** Class names as the export reads them: "." and the run up to a delimiter. */
function classNames(selector: string): string[] {
  return [...selector.matchAll(/\.([^\s,>+~()[\]{}"':|.]+)/g)].map((m) => m[1]!);
}

function rules(css: string): { rules: Rule[]; atRules: string[] } {
  const root = postcss.parse(css);
  const found: Rule[] = [];
  const atRules: string[] = [];
  root.walkRules((r) => {
    if (r.parent?.type !== 'atrule' || !/keyframes$/i.test((r.parent as { name: string }).name)) found.push(r);
  });
  root.walkAtRules((a) => void atRules.push(a.name));
  return { rules: found, atRules };
}

describe('preview styles sheet', () => {
  const { rules: all, atRules } = rules(stylesCss);
  const selectors = all.flatMap((r) => r.selectors);

  it('scopes every selector to one catalogue style and uses only kept classes', () => {
    expect(selectors.length).toBeGreaterThan(500);
    const faults: string[] = [];
    for (const selector of selectors) {
      const m = /^\.measure\.pv-([a-z0-9-]+)(?=$|[\s>+~:[])/.exec(selector);
      if (!m?.[1] || !ids.has(m[1])) {
        faults.push(`${selector}: not scoped to .measure.pv-<style>`);
        continue;
      }
      for (const name of classNames(selector)) {
        const kept = KEPT_CLASSES.has(name) || name === `pv-${m[1]}` || name.startsWith('tok-');
        if (!kept) faults.push(`${selector}: class ${name}`);
      }
      if (/#[\w-]/.test(selector.replace(/\[[^\]]*\]/g, ''))) faults.push(`${selector}: id selector`);
      if (/(^|[\s>+~])(html|body)\b/i.test(selector)) faults.push(`${selector}: page element`);
    }
    expect(faults).toEqual([]);
  });

  it('has a card or typography rule for each of the 25 styles, none for classic', () => {
    const articleRules = new Set(selectors.filter((s) => /^\.measure\.pv-[a-z0-9-]+$/.test(s)).map((s) => s.slice('.measure.pv-'.length)));
    expect([...articleRules].sort()).toEqual([...ids].sort());
    expect(selectors.some((s) => s.includes('pv-classic'))).toBe(false);
  });

  it('holds no rules an export would drop', () => {
    expect(atRules.filter((name) => !['media', 'supports'].includes(name))).toEqual([]);
  });
});

describe('base preview typography', () => {
  it('names only kept classes, so an exported page reads like the preview', () => {
    const faults = rules(baseCss)
      .rules.flatMap((r) => r.selectors)
      .flatMap((s) => classNames(s).filter((n) => !KEPT_CLASSES.has(n)).map((n) => `${s}: ${n}`));
    expect(faults).toEqual([]);
  });
});

// Walking a style sheet's rules and keeping, selector by selector, what a
// verdict allows; grouping blocks keep their condition when anything of
// theirs remains.

import { splitSelectorList as splitSelectors } from './selectors.ts';

/** The parts of the style-sheet object model the walk reads. */
export interface RuleLike {
  readonly cssText: string;
  readonly selectorText?: string;
  readonly style?: { readonly cssText: string };
  readonly cssRules?: ArrayLike<RuleLike>;
  readonly media?: { readonly mediaText: string };
  readonly conditionText?: string;
  readonly name?: string;
}

export interface SheetLike {
  readonly disabled: boolean;
  readonly ownerNode: unknown;
  /** Throws for a sheet of another origin. */
  readonly cssRules: ArrayLike<RuleLike>;
}

export type SelectorFilter = (selector: string) => boolean;

// Host rule objects are told apart by their interface; legacy type numbers
// do not cover layer blocks.
export function ruleKind(rule: RuleLike): string {
  return Object.getPrototypeOf(rule)?.constructor?.name ?? '';
}

/** The rules of a sheet, or null when it cannot be read (another origin). */
export function readableRules(sheet: SheetLike): ArrayLike<RuleLike> | null {
  try {
    return sheet.cssRules;
  } catch {
    return null;
  }
}

/** The kept text of one rule, or empty text when nothing of it remains. */
export function filterRule(rule: RuleLike, keep: SelectorFilter): string {
  switch (ruleKind(rule)) {
    case 'CSSStyleRule': {
      const selectors = splitSelectors(rule.selectorText ?? '');
      const kept = selectors.filter(keep);
      if (kept.length === 0) return '';
      if (kept.length === selectors.length) return rule.cssText;
      return `${kept.join(',')}{${rule.style?.cssText ?? ''}}`;
    }
    case 'CSSMediaRule':
      return group(`@media ${rule.media?.mediaText ?? ''}`, rule, keep);
    case 'CSSSupportsRule':
      return group(`@supports ${rule.conditionText ?? ''}`, rule, keep);
    case 'CSSLayerBlockRule':
      return group(`@layer ${rule.name ?? ''}`, rule, keep);
    default:
      return '';
  }
}

/** The kept texts of a list of rules, in order. */
export function filterRules(rules: ArrayLike<RuleLike>, keep: SelectorFilter): string[] {
  const out: string[] = [];
  for (const rule of Array.from(rules)) {
    const text = filterRule(rule, keep);
    if (text) out.push(text);
  }
  return out;
}

function group(head: string, rule: RuleLike, keep: SelectorFilter): string {
  const inner = filterRules(rule.cssRules ?? [], keep);
  return inner.length ? `${head}{${inner.join('')}}` : '';
}

// Hand-built style sheets for the rule walks: every kind of rule, layer
// blocks included, without depending on a test DOM's style-sheet support.
import type { RuleLike, SheetLike } from './rules.ts';

class Declarations {
  constructor(readonly cssText: string) {}
  getPropertyValue(name: string): string {
    for (const part of this.cssText.split(';')) {
      const i = part.indexOf(':');
      if (i > 0 && part.slice(0, i).trim() === name) return part.slice(i + 1).trim();
    }
    return '';
  }
}

export class CSSStyleRule {
  readonly style: Declarations;
  constructor(
    readonly selectorText: string,
    declarations: string,
  ) {
    this.style = new Declarations(declarations);
  }
  get cssText() {
    return `${this.selectorText} { ${this.style.cssText} }`;
  }
}

class Group {
  constructor(readonly cssRules: RuleLike[]) {}
  get cssText() {
    return '(group)';
  }
}

export class CSSMediaRule extends Group {
  readonly media: { mediaText: string };
  constructor(mediaText: string, rules: RuleLike[]) {
    super(rules);
    this.media = { mediaText };
  }
}

export class CSSSupportsRule extends Group {
  constructor(
    readonly conditionText: string,
    rules: RuleLike[],
  ) {
    super(rules);
  }
}

export class CSSLayerBlockRule extends Group {
  constructor(
    readonly name: string,
    rules: RuleLike[],
  ) {
    super(rules);
  }
}

export class CSSFontFaceRule {
  readonly style: Declarations;
  constructor(declarations: string) {
    this.style = new Declarations(declarations);
  }
  get cssText() {
    return `@font-face { ${this.style.cssText} }`;
  }
}

export class CSSKeyframesRule extends Group {
  constructor(readonly name: string) {
    super([new CSSStyleRule('from', 'opacity: 0')]);
  }
}

export function sheet(rules: RuleLike[], opts: { disabled?: boolean; ownerNode?: unknown } = {}): SheetLike {
  return { disabled: opts.disabled ?? false, ownerNode: opts.ownerNode ?? null, cssRules: rules };
}

/** A sheet of another origin: reading its rules throws. */
export function foreignSheet(): SheetLike {
  return {
    disabled: false,
    ownerNode: null,
    get cssRules(): RuleLike[] {
      throw new DOMException('cross-origin', 'SecurityError');
    },
  };
}

// KaTeX and its style sheet are loaded with the first block that holds a "$",
// so notes without math never pay for them.
import type { MathTypesetter } from './math.ts';

export interface MathEngine {
  /** The typesetter once it is loaded, else null. */
  current(): MathTypesetter | null;
  load(): Promise<MathTypesetter>;
}

let loaded: MathTypesetter | null = null;
let loading: Promise<MathTypesetter> | null = null;

export const katexEngine: MathEngine = {
  current: () => loaded,
  load() {
    loading ??= import('./katexModule.ts').then(
      (m) => (loaded = m.default),
      (e: unknown) => {
        loading = null;
        throw e;
      },
    );
    return loading;
  },
};

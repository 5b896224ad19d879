// The inline marks around a stretch of text, read as layers, so that the
// formatting keys compose: italic on bold text gives bold italic, bold on
// struck text keeps the strike, and each key takes away only its own mark.

/** The marks the formatting commands write. */
export type InlineMark = '*' | '**' | '~~' | '`';

/** One layer of delimiters around the text: stars (1 italic, 2 bold, 3 both), a strike, or a code span. */
interface Layer {
  ch: '*' | '~' | '`';
  n: number;
}

const DELIMITERS = '*~`';
// No mark nests deeper than this; longer runs are not read further.
const RUN_LIMIT = 12;

const isDelimiter = (c: string) => c !== '' && DELIMITERS.includes(c);

/**
 * The run of delimiter characters ending at `pos` (`dir` -1, going back no
 * further than `bound`) or starting at it (`dir` 1, ending before `bound`).
 */
export function delimiterRun(slice: (from: number, to: number) => string, pos: number, dir: -1 | 1, bound: number): string {
  let run = '';
  for (let i = 0; i < RUN_LIMIT; i++) {
    const at = dir < 0 ? pos - i - 1 : pos + i;
    if (dir < 0 ? at < bound : at >= bound) break;
    const c = slice(at, at + 1);
    if (!isDelimiter(c)) break;
    run = dir < 0 ? c + run : run + c;
  }
  return run;
}

/** Groups of one character, from the text outward: the left run read backwards, the right run forwards. */
function groups(run: string, outwardFromEnd: boolean): Layer[] {
  const chars = outwardFromEnd ? [...run].reverse() : [...run];
  const out: Layer[] = [];
  for (const c of chars) {
    const last = out[out.length - 1];
    if (last && last.ch === c) last.n++;
    else out.push({ ch: c as Layer['ch'], n: 1 });
  }
  return out;
}

/** The layers the two runs close around the text, innermost first. */
export function matchLayers(left: string, right: string): Layer[] {
  const l = groups(left, true);
  const r = groups(right, false);
  const layers: Layer[] = [];
  for (let i = 0; i < l.length && i < r.length; i++) {
    const a = l[i]!;
    const b = r[i]!;
    if (a.ch !== b.ch) break;
    let n = Math.min(a.n, b.n);
    if (a.ch === '*') n = Math.min(n, 3);
    if (a.ch === '~') {
      if (n < 2) break;
      n = 2;
    }
    layers.push({ ch: a.ch, n });
    // A run longer on one side belongs to something further out.
    if (a.n !== n || b.n !== n) break;
  }
  return layers;
}

export const layerWidth = (layers: readonly Layer[]) => layers.reduce((sum, layer) => sum + layer.n, 0);

/** The layers with `mark` switched: added where it is missing, taken away where it is. */
export function toggleLayer(layers: readonly Layer[], mark: InlineMark): Layer[] {
  const out = layers.map((layer) => ({ ...layer }));
  // A new mark goes innermost, but outside a code span, where marks would show as text.
  const innermost = out[0]?.ch === '`' ? 1 : 0;
  if (mark === '*' || mark === '**') {
    const bit = mark === '*' ? 1 : 2;
    const holder = out.find((layer) => layer.ch === '*' && layer.n & bit);
    const star = out.find((layer) => layer.ch === '*');
    if (holder) holder.n ^= bit;
    else if (star) star.n |= bit;
    else out.splice(innermost, 0, { ch: '*', n: bit });
  } else {
    const ch = mark === '~~' ? '~' : '`';
    const at = out.findIndex((layer) => layer.ch === ch);
    if (at >= 0) out.splice(at, 1);
    else out.splice(ch === '`' ? 0 : innermost, 0, { ch, n: mark.length });
  }
  // Stars that come to stand side by side are one run.
  const merged: Layer[] = [];
  for (const layer of out) {
    if (layer.n === 0) continue;
    const last = merged[merged.length - 1];
    if (last && last.ch === '*' && layer.ch === '*') last.n |= layer.n;
    else merged.push(layer);
  }
  return merged;
}

/** The delimiters written before (`left`) and after (`right`) the text for these layers. */
export function layerText(layers: readonly Layer[]): { left: string; right: string } {
  const inner = layers.map((layer) => layer.ch.repeat(layer.n));
  return { left: [...inner].reverse().join(''), right: inner.join('') };
}

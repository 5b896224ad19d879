// The outline's headings, kept up to date with the current text: at once
// when another document is shown, and a short while after the last edit
// batch, so that typing in a long note never waits for the scan. While the
// outline is not on screen nothing is scanned: it catches up once shown.

import type { Timers } from '../frame/frameStore.svelte.ts';
import { extractHeadingsFromLines, type Heading } from './headings.ts';

export const OUTLINE_DELAY_MS = 200;

export class OutlineStore {
  headings = $state.raw<Heading[]>([]);
  private timer: number | null = null;
  private shown = true;
  /** The text changed while the outline was hidden. */
  private stale = false;
  private readonly lines: () => Iterable<string>;
  private readonly timers: Timers;

  /** `lines` answers the current text's lines. */
  constructor(lines: () => Iterable<string>, timers: Timers) {
    this.lines = lines;
    this.timers = timers;
  }

  private cancel(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  /** Whether the outline is on screen. */
  setShown(shown: boolean): void {
    this.shown = shown;
    if (shown && this.stale) this.refresh();
  }

  /** At once, from `lines` when given (a document just shown, which the editor takes up only later). */
  refresh(lines: () => Iterable<string> = this.lines): void {
    this.cancel();
    this.stale = !this.shown;
    if (this.shown) this.headings = extractHeadingsFromLines(lines());
  }

  /** After an edit batch: the scan waits until the typing pauses. */
  edited(): void {
    this.cancel();
    if (!this.shown) {
      this.stale = true;
      return;
    }
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.headings = extractHeadingsFromLines(this.lines());
    }, OUTLINE_DELAY_MS);
  }

  dispose(): void {
    this.cancel();
  }
}

// The outline's headings, kept up to date with the current text: at once
// when another document is shown, and a short while after the last edit
// batch, so that typing in a long note never waits for the scan.

import type { Timers } from '../frame/frameStore.svelte.ts';
import { extractHeadingsFromLines, type Heading } from './headings.ts';

export const OUTLINE_DELAY_MS = 200;

export class OutlineStore {
  headings = $state.raw<Heading[]>([]);
  private timer: number | null = null;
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

  /** At once, from `lines` when given (a document just shown, which the editor takes up only later). */
  refresh(lines: Iterable<string> = this.lines()): void {
    this.cancel();
    this.headings = extractHeadingsFromLines(lines);
  }

  /** After an edit batch: the scan waits until the typing pauses. */
  edited(): void {
    this.cancel();
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.headings = extractHeadingsFromLines(this.lines());
    }, OUTLINE_DELAY_MS);
  }

  dispose(): void {
    this.cancel();
  }
}

// Long documents are drawn over several frames: a first screenful at once,
// then a large slice per frame, so that opening thousands of blocks never
// freezes the window. A note long enough that the preview draws only what
// is near its view takes in its list in a bounded number of frames.
import type { Frames } from './frames.ts';

export const FIRST_BLOCKS = 100;
export const BLOCKS_PER_FRAME = 800;
/** Frames a pass over a long list takes at most. */
export const MAX_FRAMES = 60;

export class ProgressiveRender {
  /** Blocks drawn while a pass runs. */
  renderCount = 0;
  allRendered = true;
  private generation = 0;
  private handle: number | null = null;

  constructor(
    private readonly frames: Frames,
    /** Called in the frame after each step, to draw the larger slice. */
    private readonly onStep: () => void,
  ) {}

  /** Starts a pass over a document of `total` blocks (a new document). */
  start(total: number): void {
    this.stop();
    if (total <= FIRST_BLOCKS) return;
    this.allRendered = false;
    this.renderCount = FIRST_BLOCKS;
    const generation = this.generation;
    const slice = Math.max(BLOCKS_PER_FRAME, Math.ceil(total / MAX_FRAMES));
    const step = () => {
      this.handle = null;
      if (generation !== this.generation) return;
      this.renderCount = Math.min(this.renderCount + slice, total);
      // From here on the whole list is drawn, blocks added meanwhile included.
      if (this.renderCount >= total) this.allRendered = true;
      else this.handle = this.frames.request(step);
      this.onStep();
    };
    this.handle = this.frames.request(step);
  }

  /** Ends a running pass with everything drawn. */
  flush(): void {
    this.stop();
  }

  /** How many blocks of a list of `total` are drawn now. */
  visible(total: number): number {
    return this.allRendered ? total : Math.min(this.renderCount, total);
  }

  stop(): void {
    this.generation++;
    if (this.handle !== null) this.frames.cancel(this.handle);
    this.handle = null;
    this.allRendered = true;
  }
}

// A value the screen shows one frame late.
//
// The status bar's figures (cursor, count) change with every keystroke, in
// the window's bottom corner, far from the edited line and the preview's
// block. Drawn without composited layers, one frame that changes all three
// makes the web view repaint much of the window between them (7-9 ms a
// frame instead of 2); drawn in the frame after the keystroke's, the figures
// cost a small frame of their own.

/** Runs the callback in the first task after the next frame has been drawn. */
export type AfterFrame = (callback: () => void) => void;

export const afterNextFrame: AfterFrame = (callback) => {
  requestAnimationFrame(() => setTimeout(callback, 0));
};

export class FrameLate<T> {
  /** What the screen shows: the latest value set, from the frame after it was set on. */
  shown = $state.raw<T>(undefined as T);
  private latest: T;
  private pending = false;
  private readonly afterFrame: AfterFrame;

  constructor(initial: T, afterFrame: AfterFrame = afterNextFrame) {
    this.shown = initial;
    this.latest = initial;
    this.afterFrame = afterFrame;
  }

  set(value: T): void {
    this.latest = value;
    if (this.pending) return;
    this.pending = true;
    this.afterFrame(() => {
      this.pending = false;
      this.shown = this.latest;
    });
  }
}

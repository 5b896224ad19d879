// A value the screen shows once it has stopped changing for a moment.
//
// The status bar's figures (cursor, count) change with every keystroke, in
// the window's bottom corner, far from the edited line and the preview's
// block. Drawn without composited layers, a frame that changes them with
// either makes the web view repaint the box around all of them (7-9 ms a
// frame instead of 2). A frame after the keystroke was not enough: in a long
// note the preview's block comes a frame late too, and met them there.
// Shown after a pause in the typing, they cost a small frame of their own.
// A value of another subject (another note opened) shows at once: the old
// note's figures would otherwise stand beside the new note's name.

/** How long a value rests before it is shown. */
export const PAUSE_MS = 100;

/** Runs the callback after a rest; the function returned calls it off. */
export type Rest = (callback: () => void) => () => void;

export const restFor =
  (ms: number): Rest =>
  (callback) => {
    const timer = setTimeout(callback, ms);
    return () => clearTimeout(timer);
  };

export class ShownAfterPause<T> {
  /** What the screen shows: the latest value set, once none has followed it for a rest. */
  shown = $state.raw<T>(undefined as T);
  private callOff: (() => void) | null = null;
  private readonly rest: Rest;
  private subject: unknown;

  constructor(initial: T, rest: Rest = restFor(PAUSE_MS), subject?: unknown) {
    this.shown = initial;
    this.rest = rest;
    this.subject = subject;
  }

  /** The value of `subject`: after a rest, or at once when the subject is another than the last value's. */
  set(value: T, subject?: unknown): void {
    this.callOff?.();
    this.callOff = null;
    if (subject !== this.subject) {
      this.subject = subject;
      this.shown = value;
      return;
    }
    this.callOff = this.rest(() => {
      this.callOff = null;
      this.shown = value;
    });
  }
}

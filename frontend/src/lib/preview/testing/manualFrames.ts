// Animation frames that run only when a test says so.
import type { Frames } from '../frames.ts';

export class ManualFrames implements Frames {
  private next = 1;
  private readonly pending = new Map<number, () => void>();

  request(callback: () => void): number {
    const handle = this.next++;
    this.pending.set(handle, callback);
    return handle;
  }

  cancel(handle: number): void {
    this.pending.delete(handle);
  }

  get waiting(): number {
    return this.pending.size;
  }

  /** Runs the callbacks requested before this call, as one frame does. */
  step(): void {
    for (const handle of [...this.pending.keys()]) {
      const callback = this.pending.get(handle);
      if (!callback) continue;
      this.pending.delete(handle);
      callback();
    }
  }
}

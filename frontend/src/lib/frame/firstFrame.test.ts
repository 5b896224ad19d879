import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { afterFirstFrame, FIRST_FRAME_LATEST_MS } from './firstFrame.ts';

describe('afterFirstFrame', () => {
  let frames: FrameRequestCallback[] = [];
  const drawFrame = () => {
    const due = frames;
    frames = [];
    for (const f of due) f(performance.now());
  };
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const settled = (p: Promise<void>) => {
    let done = false;
    void p.then(() => (done = true));
    return () => done;
  };

  it('waits for the frame after the first, then for the task after it', async () => {
    const done = settled(afterFirstFrame());
    drawFrame();
    await vi.advanceTimersByTimeAsync(10);
    expect(done()).toBe(false);
    drawFrame();
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(done()).toBe(true);
  });

  it('goes ahead when the page draws no frame at all', async () => {
    const done = settled(afterFirstFrame());
    await vi.advanceTimersByTimeAsync(FIRST_FRAME_LATEST_MS - 1);
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done()).toBe(true);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Timers } from '../frame/frameStore.svelte.ts';
import { OUTLINE_DELAY_MS, OutlineStore } from './outline.svelte.ts';

const timers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms) as unknown as number,
  clearTimeout: (id) => clearTimeout(id),
};

describe('the outline store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('scans at once for a document shown, and once after the typing pauses', () => {
    let text = '# One';
    const lines = vi.fn(() => text.split('\n'));
    const outline = new OutlineStore(lines, timers);
    outline.refresh();
    expect(outline.headings.map((h) => h.text)).toEqual(['One']);
    for (const more of ['\n# T', 'w', 'o']) {
      text += more;
      outline.edited();
      vi.advanceTimersByTime(OUTLINE_DELAY_MS / 2);
    }
    expect(lines).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(OUTLINE_DELAY_MS);
    expect(lines).toHaveBeenCalledTimes(2);
    expect(outline.headings.map((h) => h.text)).toEqual(['One', 'Two']);
    outline.dispose();
  });

  it('scans nothing while hidden, and the current text once shown again', () => {
    let text = '# One';
    const lines = vi.fn(() => text.split('\n'));
    const outline = new OutlineStore(lines, timers);
    outline.setShown(false);
    outline.refresh(() => text.split('\n'));
    text += '\n# Two';
    outline.edited();
    vi.advanceTimersByTime(OUTLINE_DELAY_MS * 2);
    expect(lines).not.toHaveBeenCalled();
    expect(outline.headings).toEqual([]);
    outline.setShown(true);
    expect(lines).toHaveBeenCalledTimes(1);
    expect(outline.headings.map((h) => h.text)).toEqual(['One', 'Two']);
    outline.setShown(true);
    expect(lines).toHaveBeenCalledTimes(1);
    outline.dispose();
  });
});

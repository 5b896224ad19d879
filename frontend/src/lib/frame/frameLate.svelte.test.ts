import { describe, expect, it } from 'vitest';
import { FrameLate } from './frameLate.svelte.ts';

describe('FrameLate', () => {
  it('shows the latest value set once the frame after it has been drawn, one change a frame', () => {
    const frames: (() => void)[] = [];
    const late = new FrameLate('1:1', (f) => frames.push(f));
    late.set('1:2');
    late.set('1:3');
    // Nothing changes within the keystroke's own frame.
    expect(late.shown).toBe('1:1');
    expect(frames).toHaveLength(1);
    frames.shift()!();
    expect(late.shown).toBe('1:3');
    late.set('2:1');
    expect(frames).toHaveLength(1);
    frames.shift()!();
    expect(late.shown).toBe('2:1');
  });
});

import { describe, expect, it } from 'vitest';
import { ShownAfterPause } from './shownAfterPause.svelte.ts';

// Rests that run only when the test says, each remembering whether it was called off.
function heldRests() {
  const rests: { run: () => void; off: boolean }[] = [];
  const rest = (run: () => void) => {
    const held = { run, off: false };
    rests.push(held);
    return () => (held.off = true);
  };
  return { rests, rest };
}

describe('ShownAfterPause', () => {
  it('shows the latest value once none has followed it for a rest, and never an older one', () => {
    const { rests, rest } = heldRests();
    const late = new ShownAfterPause('1:1', rest);
    late.set('1:2');
    late.set('1:3');
    // Each value called off the rest of the one before it.
    expect([late.shown, rests.map((r) => r.off)]).toEqual(['1:1', [true, false]]);
    rests[1]!.run();
    expect(late.shown).toBe('1:3');
    late.set('2:1');
    rests[2]!.run();
    expect(late.shown).toBe('2:1');
  });

  it('shows a value of another subject at once, calling off the rest of the one before', () => {
    const { rests, rest } = heldRests();
    const late = new ShownAfterPause('0', rest, '/a.md');
    late.set('5', '/a.md');
    expect(late.shown).toBe('0');
    // Another note opened: its figures show with it, and the first note's never come.
    late.set('3970', '/b.md');
    expect([late.shown, rests.map((r) => r.off)]).toEqual(['3970', [true]]);
    late.set('3971', '/b.md');
    expect(late.shown).toBe('3970');
    rests[1]!.run();
    expect(late.shown).toBe('3971');
  });
});

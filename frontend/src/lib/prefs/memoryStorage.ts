// A storage backend held in memory, for tests: records which keys were written.
import type { PrefBackend } from './storage.ts';

export class MemoryStorage implements PrefBackend {
  readonly items = new Map<string, string>();
  writes: string[] = [];
  constructor(initial: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(initial)) this.items.set(k, v);
  }
  get length() {
    return this.items.size;
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.writes.push(k);
    this.items.set(k, v);
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
}

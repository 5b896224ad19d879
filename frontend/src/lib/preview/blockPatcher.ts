// Keeps the preview's article in step with the block list by id: moves,
// inserts and removes block elements and redraws only those whose HTML
// changed. One keyed component per block costs tens of milliseconds per
// update at thousands of blocks; this walk costs about a millisecond.
import type { ShownBlock } from './blocks.ts';
import type { DrawBlock } from './markdownBlock.ts';

interface Entry {
  el: HTMLElement;
  html: string;
  line: number;
  /** Stamp of the last patch that listed this block. */
  seen: number;
}

export class BlockPatcher {
  private readonly entries = new Map<number, Entry>();
  private stamp = 0;
  private activeId: number | null = null;

  constructor(
    private readonly container: HTMLElement,
    private readonly draw: DrawBlock,
  ) {}

  /** Makes the container hold the first `count` blocks of the list, in order. */
  patch(blocks: readonly ShownBlock[], count = blocks.length): void {
    const stamp = ++this.stamp;
    const n = Math.min(count, blocks.length);
    const doc = this.container.ownerDocument;
    const order: HTMLElement[] = new Array(n);
    let listed = 0;
    for (let i = 0; i < n; i++) {
      const b = blocks[i]!;
      let entry = this.entries.get(b.id);
      if (!entry) {
        const el = doc.createElement('div');
        el.className = b.id === this.activeId ? 'md-block active' : 'md-block';
        el.dataset.blockId = String(b.id);
        el.dataset.line = String(b.line);
        entry = { el, html: b.html, line: b.line, seen: stamp };
        this.entries.set(b.id, entry);
        listed++;
        this.draw(el, b.html);
      } else {
        // A list that names one id twice keeps its first place.
        if (entry.seen === stamp) continue;
        entry.seen = stamp;
        listed++;
        if (entry.line !== b.line) {
          entry.line = b.line;
          entry.el.dataset.line = String(b.line);
        }
        if (entry.html !== b.html) {
          entry.html = b.html;
          this.draw(entry.el, b.html);
        }
      }
      order[i] = entry.el;
    }
    if (this.entries.size > listed) {
      for (const [id, entry] of this.entries) {
        if (entry.seen !== stamp) {
          entry.el.remove();
          this.entries.delete(id);
        }
      }
    }
    let next = this.container.firstChild;
    for (const el of order) {
      if (!el) continue;
      if (el === next) next = el.nextSibling;
      else this.container.insertBefore(el, next);
    }
    while (next) {
      const after: ChildNode | null = next.nextSibling;
      next.remove();
      next = after;
    }
  }

  /** Marks the block under the editor's cursor. */
  setActive(id: number | null): void {
    if (id === this.activeId) return;
    if (this.activeId !== null) this.entries.get(this.activeId)?.el.classList.remove('active');
    this.activeId = id;
    if (id !== null) this.entries.get(id)?.el.classList.add('active');
  }

  element(id: number): HTMLElement | undefined {
    return this.entries.get(id)?.el;
  }

  /** Forgets every block (a new document). */
  clear(): void {
    for (const entry of this.entries.values()) entry.el.remove();
    this.entries.clear();
  }
}

// Keeps the preview's article in step with the block list by id: moves,
// inserts and removes block elements and redraws only those whose HTML
// changed. One keyed component per block costs tens of milliseconds per
// update at thousands of blocks; this costs a pass over the list in script
// and document work only where the list changed.
import type { ShownBlock } from './blocks.ts';
import type { DrawBlock } from './markdownBlock.ts';

interface Entry {
  id: number;
  el: HTMLElement;
  html: string;
  line: number;
  /** Stamp of the last patch that listed this block. */
  seen: number;
}

export class BlockPatcher {
  private readonly entries = new Map<number, Entry>();
  /** The drawn blocks in their order in the container. */
  private drawn: Entry[] = [];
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
    const order: Entry[] = [];
    for (let i = 0; i < n; i++) {
      const b = blocks[i]!;
      let entry = this.entries.get(b.id);
      if (!entry) {
        const el = doc.createElement('div');
        el.className = b.id === this.activeId ? 'md-block active' : 'md-block';
        el.setAttribute('data-block-id', String(b.id));
        el.setAttribute('data-line', String(b.line));
        entry = { id: b.id, el, html: b.html, line: b.line, seen: stamp };
        this.entries.set(b.id, entry);
        this.draw(el, b.html);
      } else {
        // A list that names one id twice keeps its first place.
        if (entry.seen === stamp) continue;
        entry.seen = stamp;
        if (entry.line !== b.line) {
          entry.line = b.line;
          entry.el.setAttribute('data-line', String(b.line));
        }
        if (entry.html !== b.html) {
          entry.html = b.html;
          this.draw(entry.el, b.html);
        }
      }
      order.push(entry);
    }
    const old = this.drawn;
    for (const entry of old) {
      if (entry.seen !== stamp) {
        entry.el.remove();
        this.entries.delete(entry.id);
      }
    }
    // An edit replaces a few blocks in one place: only the stretch between the
    // unchanged head and tail of the list is walked in the document.
    let head = 0;
    while (head < old.length && head < order.length && old[head] === order[head]) head++;
    let tail = 0;
    while (tail < old.length - head && tail < order.length - head && old[old.length - 1 - tail] === order[order.length - 1 - tail]) tail++;
    let next: ChildNode | null = head > 0 ? order[head - 1]!.el.nextSibling : this.container.firstChild;
    for (let i = head; i < order.length - tail; i++) {
      const el = order[i]!.el;
      if (el === next) next = el.nextSibling;
      else this.container.insertBefore(el, next);
    }
    this.drawn = order;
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
    for (const entry of this.drawn) entry.el.remove();
    this.entries.clear();
    this.drawn = [];
  }
}

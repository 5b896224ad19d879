// Keeps the preview's article in step with the block list by id: moves,
// inserts and removes block elements and redraws only those whose HTML
// changed. One keyed component per block costs tens of milliseconds per
// update at thousands of blocks; this costs a pass over the list in script
// and document work only where the list changed.
//
// The blocks sit in chunks of about CHUNK_BLOCKS: the page lays out and
// paints a chunk far off screen as one box of its last known size, so a
// keystroke's frame costs the same in a note of a thousand blocks and in one
// of thirteen thousand.
//
// A block's `data-line` is written after the frame that shows the patch, a
// slice of the list per frame: an Enter moves the line of every block after it, and writing tens of
// thousands of attributes held up the frame that shows the new block. What
// reads a block's line asks the patcher, which knows it at once.
import type { ShownBlock } from './blocks.ts';
import type { DrawBlock } from './markdownBlock.ts';

/** Blocks a chunk is filled with while drawing in order. */
export const CHUNK_BLOCKS = 100;
/** A chunk that grows past this by insertions splits in two. */
const CHUNK_MAX = 2 * CHUNK_BLOCKS;
/** Line attributes written at most in one task. */
const LINE_WRITES_PER_TASK = 4000;

/** Runs a task after the page's next frame (a timer set in that frame unless given). */
export type Later = (task: () => void) => void;
// A plain timer would run before the frame that shows the patch.
const afterNextFrame: Later = (task) => void requestAnimationFrame(() => setTimeout(task, 0));

interface Chunk {
  el: HTMLElement;
  count: number;
  /** Blocks of this chunk that are active (0 or 1). */
  active: number;
}

interface Entry {
  id: number;
  el: HTMLElement;
  html: string;
  line: number;
  /** The line its element's data-line says. */
  writtenLine: number;
  chunk: Chunk | null;
  /** Stamp of the last patch that listed this block. */
  seen: number;
}

export class BlockPatcher {
  private readonly entries = new Map<number, Entry>();
  private readonly byElement = new WeakMap<Element, Entry>();
  private readonly chunks = new WeakMap<Element, Chunk>();
  /** The drawn blocks in their order in the container. */
  private drawn: Entry[] = [];
  /** The block objects they were drawn from, place by place. */
  private list: readonly ShownBlock[] = [];
  private stamp = 0;
  private activeId: number | null = null;
  /** Where the pass writing line attributes goes on; null when none is due. */
  private lineWritesFrom: number | null = null;

  constructor(
    private readonly container: HTMLElement,
    private readonly draw: DrawBlock,
    private readonly later: Later = afterNextFrame,
  ) {}

  /** Makes the container hold the first `count` blocks of the list, in order. */
  patch(blocks: readonly ShownBlock[], count = blocks.length): void {
    const stamp = ++this.stamp;
    const n = Math.min(count, blocks.length);
    const doc = this.container.ownerDocument;
    const old = this.drawn;
    const was = this.list;
    // An update replaces a stretch of the list; the blocks before and after it
    // are the very objects drawn the last time, moved in place at most. Only
    // their lines are looked at, so a keystroke in a long note walks the list
    // with comparisons alone.
    let head = 0;
    while (head < n && head < was.length && blocks[head] === was[head]) head++;
    let tail = 0;
    while (tail < n - head && tail < was.length - head && blocks[n - 1 - tail] === was[was.length - 1 - tail]) tail++;
    const keep = (entry: Entry, b: ShownBlock) => {
      entry.seen = stamp;
      entry.line = b.line;
    };
    for (let i = 0; i < head; i++) keep(old[i]!, blocks[i]!);
    for (let i = n - tail; i < n; i++) keep(old[old.length - n + i]!, blocks[i]!);
    const middle: Entry[] = [];
    for (let i = head; i < n - tail; i++) {
      const b = blocks[i]!;
      let entry = this.entries.get(b.id);
      if (!entry) {
        const el = doc.createElement('div');
        el.className = b.id === this.activeId ? 'md-block active' : 'md-block';
        el.setAttribute('data-block-id', String(b.id));
        el.setAttribute('data-line', String(b.line));
        entry = { id: b.id, el, html: b.html, line: b.line, writtenLine: b.line, chunk: null, seen: stamp };
        this.entries.set(b.id, entry);
        this.byElement.set(el, entry);
        this.draw(el, b.html);
      } else {
        // A list that names one id twice keeps one place.
        if (entry.seen === stamp) continue;
        entry.seen = stamp;
        entry.line = b.line;
        if (entry.html !== b.html) {
          entry.html = b.html;
          this.draw(entry.el, b.html);
        }
      }
      middle.push(entry);
    }
    for (let i = head; i < old.length - tail; i++) {
      const entry = old[i]!;
      if (entry.seen !== stamp) {
        this.detach(entry);
        this.entries.delete(entry.id);
      }
    }
    let order = middle;
    if (head > 0 || tail > 0) {
      // In place when the stretch is small, the common case of a keystroke.
      order = old;
      if (middle.length <= 1000) order.splice(head, old.length - tail - head, ...middle);
      else order = old.slice(0, head).concat(middle, old.slice(old.length - tail));
    }
    // Only the stretch between the unchanged head and tail is walked in the document.
    for (let i = head; i < order.length - tail; i++) {
      const entry = order[i]!;
      const prev = i > 0 ? order[i - 1]! : null;
      if (entry.chunk && this.follows(prev, entry)) continue;
      this.detach(entry);
      this.attachAfter(prev, entry);
    }
    this.drawn = order;
    this.list = n === blocks.length ? blocks : blocks.slice(0, n);
    this.writeLinesLater();
  }

  /** The source line of a drawn block's element. */
  lineOf(el: Element): number | undefined {
    return this.byElement.get(el)?.line;
  }

  /** Marks the block under the editor's cursor. */
  setActive(id: number | null): void {
    if (id === this.activeId) return;
    if (this.activeId !== null) {
      const was = this.entries.get(this.activeId);
      if (was) this.mark(was, false);
    }
    this.activeId = id;
    const now = id === null ? undefined : this.entries.get(id);
    if (now) this.mark(now, true);
  }

  element(id: number): HTMLElement | undefined {
    return this.entries.get(id)?.el;
  }

  /** The drawn block elements, in order. */
  elements(): HTMLElement[] {
    return this.drawn.map((e) => e.el);
  }

  /** The id of a drawn block's element. */
  idOf(el: Element): number | undefined {
    return this.byElement.get(el)?.id;
  }

  /** Forgets every block (a new document). */
  clear(): void {
    this.container.replaceChildren();
    this.entries.clear();
    this.drawn = [];
    this.list = [];
    this.lineWritesFrom = null;
  }

  /** Starts the pass over the drawn blocks again, as their order may have changed. */
  private writeLinesLater(): void {
    const due = this.lineWritesFrom !== null;
    this.lineWritesFrom = 0;
    if (!due) this.later(() => this.writeLines());
  }

  private writeLines(): void {
    const from = this.lineWritesFrom;
    if (from === null) return;
    const drawn = this.drawn;
    let i = from;
    for (let writes = 0; i < drawn.length && writes < LINE_WRITES_PER_TASK; i++) {
      const entry = drawn[i]!;
      if (entry.writtenLine === entry.line) continue;
      entry.el.setAttribute('data-line', String(entry.line));
      entry.writtenLine = entry.line;
      writes++;
    }
    if (i < drawn.length) {
      this.lineWritesFrom = i;
      this.later(() => this.writeLines());
    } else {
      this.lineWritesFrom = null;
    }
  }

  private mark(entry: Entry, active: boolean): void {
    entry.el.classList.toggle('active', active);
    this.setChunkActive(entry.chunk, active);
  }

  private setChunkActive(chunk: Chunk | null, active: boolean): void {
    if (!chunk) return;
    chunk.active += active ? 1 : -1;
    chunk.el.classList.toggle('has-active', chunk.active > 0);
  }

  /** Whether `entry` is drawn right after `prev` (or first, for none). */
  private follows(prev: Entry | null, entry: Entry): boolean {
    if (!prev) return this.container.firstElementChild?.firstElementChild === entry.el;
    if (!prev.chunk) return false;
    const next = prev.el.nextElementSibling ?? prev.chunk.el.nextElementSibling?.firstElementChild ?? null;
    return next === entry.el;
  }

  private detach(entry: Entry): void {
    const chunk = entry.chunk;
    if (!chunk) return;
    entry.el.remove();
    entry.chunk = null;
    chunk.count--;
    if (entry.id === this.activeId) this.setChunkActive(chunk, false);
    if (chunk.count === 0) chunk.el.remove();
  }

  /** Puts `entry` after `prev` (or first), in prev's chunk unless that one is full. */
  private attachAfter(prev: Entry | null, entry: Entry): void {
    let chunk = prev?.chunk ?? null;
    if (!prev || !chunk) {
      chunk = this.chunkOf(this.container.firstElementChild) ?? this.newChunk(null);
      chunk.el.prepend(entry.el);
    } else if (chunk.count >= CHUNK_BLOCKS && prev.el.nextElementSibling === null) {
      // After the last block of a full chunk: the next chunk takes it when
      // it has room, else a new one begins (as when drawing in order).
      const next = this.chunkOf(chunk.el.nextElementSibling);
      chunk = next && next.count < CHUNK_BLOCKS ? next : this.newChunk(chunk.el);
      chunk.el.prepend(entry.el);
    } else {
      prev.el.after(entry.el);
    }
    entry.chunk = chunk;
    chunk.count++;
    if (entry.id === this.activeId) this.setChunkActive(chunk, true);
    if (chunk.count > CHUNK_MAX) this.split(chunk);
  }

  private newChunk(after: HTMLElement | null): Chunk {
    const el = this.container.ownerDocument.createElement('div');
    el.className = 'md-chunk';
    const chunk: Chunk = { el, count: 0, active: 0 };
    this.chunks.set(el, chunk);
    if (after) after.after(el);
    else this.container.prepend(el);
    return chunk;
  }

  private chunkOf(el: Element | null): Chunk | undefined {
    return el ? this.chunks.get(el) : undefined;
  }

  /** Moves the second half of a chunk into a new one after it. */
  private split(chunk: Chunk): void {
    const second = this.newChunk(chunk.el);
    const moved = [...chunk.el.children].slice(chunk.count >> 1);
    second.el.append(...moved);
    for (const el of moved) {
      const entry = this.byElement.get(el)!;
      entry.chunk = second;
      if (entry.id === this.activeId) {
        this.setChunkActive(chunk, false);
        this.setChunkActive(second, true);
      }
    }
    chunk.count -= moved.length;
    second.count = moved.length;
  }
}

// Keeps the preview's article in step with the block list by id: moves,
// inserts and removes block elements and redraws only those whose HTML
// changed. One keyed component per block costs tens of milliseconds per
// update at thousands of blocks; this costs, for a list merged from the one
// drawn, script and document work only where the list changed (any other
// list, one comparison per block besides).
//
// The blocks sit in chunks of about CHUNK_BLOCKS: the page lays out and
// paints a chunk far off screen as one box of its last known size, so a
// keystroke's frame costs the same in a note of a thousand blocks and in one
// of thirteen thousand.
//
// A block's `data-line` is written after the frame that shows the patch,
// and only in the chunks near the view; a chunk coming near writes its own.
// An Enter moves the line of every block after it: writing tens of
// thousands of attributes per key held up the keys typed after it. What
// reads a block's line asks the patcher, which knows it at once.
//
// In a long note a chunk away from the view is parked: its blocks stay in
// the list as empty elements (ids, lines, the active mark) and the chunk
// keeps the height it last had; it is drawn again as it comes near. Every
// block's drawing kept alive held gigabytes in a note of tens of megabytes
// and took minutes to finish. What needs a parked block's content (the
// block to scroll to, a heading a link names, everything for an export)
// asks the patcher, which draws it first.
import { keptAround } from './blocks.ts';
import type { ShownBlock } from './blocks.ts';
import type { DrawBlock } from './markdownBlock.ts';
import type { NearView, NearWatch } from './nearView.ts';

/** Blocks a chunk is filled with while drawing in order. */
export const CHUNK_BLOCKS = 100;
/** A chunk that grows past this by insertions splits in two. */
const CHUNK_MAX = 2 * CHUNK_BLOCKS;
/** Line attributes written at most in one task, when nothing tells which chunks are near the view. */
const LINE_WRITES_PER_TASK = 4000;
/** Lists longer than this park the chunks away from the view; shorter ones keep all drawn. */
export const PARK_ABOVE_BLOCKS = 20000;
const HEADINGS = 'h1, h2, h3, h4, h5, h6';
const HAS_HEADING = /<h[1-6][\s>]/i;

/** Runs a task after the page's next frame (a timer set in that frame unless given). */
export type Later = (task: () => void) => void;
// A plain timer would run before the frame that shows the patch.
const afterNextFrame: Later = (task) => void requestAnimationFrame(() => setTimeout(task, 0));

interface Chunk {
  el: HTMLElement;
  count: number;
  /** Blocks of this chunk that are active (0 or 1). */
  active: number;
  /** Its blocks are empty elements. */
  parked: boolean;
}

interface Entry {
  id: number;
  el: HTMLElement;
  html: string;
  /** The block it was last listed as: its line is the block's line. */
  block: ShownBlock;
  /** The line its element's data-line says. */
  writtenLine: number;
  chunk: Chunk | null;
  /** Stamp of the last patch that listed this block. */
  seen: number;
  /** Its element holds the drawing of `html`. */
  shown: boolean;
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
  private readonly near: NearWatch | null;
  /** The chunks last reported near the view. */
  private readonly nearChunks = new Set<Chunk>();
  /** Chunks leaving the view are parked (a long list, nothing holding all drawn). */
  private parking = false;
  /** Everything stays drawn until the next patch (an export reads it). */
  private holdAll = false;

  constructor(
    private readonly container: HTMLElement,
    private readonly draw: DrawBlock,
    private readonly later: Later = afterNextFrame,
    near?: NearView,
  ) {
    this.near = near ? near((el, isNear, height) => this.nearChanged(el, isNear, height)) : null;
  }

  /** Makes the container hold the first `count` blocks of the list, in order. */
  patch(blocks: readonly ShownBlock[], count = blocks.length): void {
    const stamp = ++this.stamp;
    const n = Math.min(count, blocks.length);
    // Decided on the whole list, so that a long note drawn in order parks from its first chunks on.
    const parking = this.near !== null && blocks.length > PARK_ABOVE_BLOCKS;
    if (this.holdAll || (parking && !this.parking)) this.askNearAgain();
    this.holdAll = false;
    this.parking = parking;
    const doc = this.container.ownerDocument;
    const old = this.drawn;
    const was = this.list;
    // An update replaces a stretch of the list; the blocks before and after it
    // are the very objects drawn the last time, moved in place at most, and
    // their entries read their lines from them. A list the update's merge
    // made from the one drawn says where its stretch lies; any other is
    // compared block by block.
    const kept = n === blocks.length ? keptAround(blocks, was) : undefined;
    let head = 0;
    let tail = 0;
    if (kept) ({ head, tail } = kept);
    else {
      while (head < n && head < was.length && blocks[head] === was[head]) head++;
      while (tail < n - head && tail < was.length - head && blocks[n - 1 - tail] === was[was.length - 1 - tail]) tail++;
    }
    const middle: Entry[] = [];
    let listed: Set<number> | null = null;
    for (let i = head; i < n - tail; i++) {
      const b = blocks[i]!;
      let entry = this.entries.get(b.id);
      // A block edited comes under a new id in the place of the one it
      // replaces: it takes that one's element, which is drawn again only if
      // its HTML changed. (A new element for every keystroke repainted the
      // whole block, and an Enter that changed nothing shown repainted it too.)
      const replaced = entry ? undefined : old[i];
      if (replaced && i < old.length - tail && replaced.seen !== stamp) {
        listed ??= new Set(blocks.slice(head, n - tail).map((x) => x.id));
        if (!listed.has(replaced.id)) entry = this.takeOver(replaced, b);
      }
      if (!entry) {
        const el = doc.createElement('div');
        el.className = b.id === this.activeId ? 'md-block active' : 'md-block';
        el.setAttribute('data-block-id', String(b.id));
        el.setAttribute('data-line', String(b.line));
        // Drawn once it is in a chunk that is not parked.
        entry = { id: b.id, el, html: b.html, block: b, writtenLine: b.line, chunk: null, seen: stamp, shown: false };
        this.entries.set(b.id, entry);
        this.byElement.set(el, entry);
      } else {
        // A list that names one id twice keeps one place.
        if (entry.seen === stamp) continue;
        entry.seen = stamp;
        entry.block = b;
        if (entry.html !== b.html) {
          entry.html = b.html;
          if (entry.shown) this.draw(entry.el, b.html);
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
    return this.byElement.get(el)?.block.line;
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

  /** A block's element, drawn (the caller is to show it). */
  element(id: number): HTMLElement | undefined {
    const entry = this.entries.get(id);
    if (entry?.chunk) this.unpark(entry.chunk);
    return entry?.el;
  }

  /**
   * The heading `pick` chooses among all the drawn list's headings in order,
   * those of parked blocks read from their HTML; its block is drawn.
   */
  heading(pick: (headings: Element[]) => Element | null): Element | null {
    const found: { entry: Entry; index: number }[] = [];
    const headings: Element[] = [];
    const template = this.container.ownerDocument.createElement('template');
    for (const entry of this.drawn) {
      if (!HAS_HEADING.test(entry.html)) continue;
      let inBlock: ArrayLike<Element> = entry.el.querySelectorAll(HEADINGS);
      if (!entry.shown) {
        template.innerHTML = entry.html;
        inBlock = template.content.querySelectorAll(HEADINGS);
      }
      for (let index = 0; index < inBlock.length; index++) {
        found.push({ entry, index });
        headings.push(inBlock[index]!);
      }
    }
    const chosen = pick(headings);
    const at = chosen ? headings.indexOf(chosen) : -1;
    if (at < 0) return null;
    const { entry, index } = found[at]!;
    if (entry.chunk) this.unpark(entry.chunk);
    return entry.el.querySelectorAll(HEADINGS)[index] ?? null;
  }

  /** Draws every block and keeps them drawn until the next patch. */
  drawAll(): void {
    this.holdAll = true;
    this.parking = false;
    for (const el of this.container.children) {
      const chunk = this.chunkOf(el);
      if (chunk) this.unpark(chunk);
    }
  }

  /** Stops watching the view. */
  destroy(): void {
    this.near?.disconnect();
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
    this.near?.disconnect();
    this.holdAll = false;
    this.container.replaceChildren();
    this.nearChunks.clear();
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
    if (this.near) {
      this.lineWritesFrom = null;
      for (const chunk of this.nearChunks) this.writeChunkLines(chunk);
      return;
    }
    const drawn = this.drawn;
    let i = from;
    for (let writes = 0; i < drawn.length && writes < LINE_WRITES_PER_TASK; i++) {
      if (writeLine(drawn[i]!)) writes++;
    }
    if (i < drawn.length) {
      this.lineWritesFrom = i;
      this.later(() => this.writeLines());
    } else {
      this.lineWritesFrom = null;
    }
  }

  private writeChunkLines(chunk: Chunk): void {
    for (const el of chunk.el.children) writeLine(this.byElement.get(el)!);
  }

  /** Asks anew which chunks are near, to park the others (after a hold, or once the list grew long). */
  private askNearAgain(): void {
    if (!this.near) return;
    for (const el of this.container.children) {
      this.near.unobserve(el);
      this.near.observe(el);
    }
  }

  private nearChanged(el: Element, near: boolean, height: number): void {
    const chunk = this.chunkOf(el);
    if (!chunk || chunk.el.parentNode !== this.container) return;
    // A hidden pane reports every chunk far and of no height: what it holds
    // stays as it was, for the pane to come back to.
    if (near) {
      this.nearChunks.add(chunk);
      this.writeChunkLines(chunk);
      this.unpark(chunk);
      return;
    }
    this.nearChunks.delete(chunk);
    if (this.parking && !chunk.parked && height > 0) this.park(chunk, height);
  }

  private park(chunk: Chunk, height: number): void {
    chunk.parked = true;
    chunk.el.classList.add('parked');
    chunk.el.style.height = `${height}px`;
    for (const el of chunk.el.children) this.show(this.byElement.get(el)!, false);
  }

  private unpark(chunk: Chunk): void {
    if (!chunk.parked) return;
    chunk.parked = false;
    chunk.el.classList.remove('parked');
    chunk.el.style.removeProperty('height');
    for (const el of chunk.el.children) this.show(this.byElement.get(el)!, true);
  }

  /** Draws a block's content, or empties its element. */
  private show(entry: Entry, shown: boolean): void {
    if (entry.shown === shown) return;
    entry.shown = shown;
    if (shown) this.draw(entry.el, entry.html);
    else entry.el.replaceChildren();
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

  /** Gives `entry`, listed no more, to the block `b` that replaces it; `b` is then listed as it. */
  private takeOver(entry: Entry, b: ShownBlock): Entry {
    this.entries.delete(entry.id);
    if (entry.id === this.activeId) this.activeId = b.id;
    else if (b.id === this.activeId) this.mark(entry, true);
    entry.id = b.id;
    this.entries.set(b.id, entry);
    entry.el.setAttribute('data-block-id', String(b.id));
    return entry;
  }

  private detach(entry: Entry): void {
    const chunk = entry.chunk;
    if (!chunk) return;
    entry.el.remove();
    entry.chunk = null;
    chunk.count--;
    if (entry.id === this.activeId) this.setChunkActive(chunk, false);
    if (chunk.count === 0) {
      this.near?.unobserve(chunk.el);
      this.nearChunks.delete(chunk);
      chunk.el.remove();
    }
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
    this.show(entry, !chunk.parked);
    if (entry.id === this.activeId) this.setChunkActive(chunk, true);
    if (chunk.count > CHUNK_MAX) this.split(chunk);
  }

  /**
   * A new chunk after `after` (or first). In a long list one after a chunk
   * not known to be near the view begins parked: drawing a long note in
   * order draws only what is near the view.
   */
  private newChunk(after: HTMLElement | null, parked = this.parking && after !== null && !this.nearChunks.has(this.chunkOf(after)!)): Chunk {
    const el = this.container.ownerDocument.createElement('div');
    el.className = parked ? 'md-chunk parked' : 'md-chunk';
    const chunk: Chunk = { el, count: 0, active: 0, parked };
    this.chunks.set(el, chunk);
    if (after) after.after(el);
    else this.container.prepend(el);
    this.near?.observe(el);
    return chunk;
  }

  private chunkOf(el: Element | null): Chunk | undefined {
    return el ? this.chunks.get(el) : undefined;
  }

  /** Moves the second half of a chunk into a new one after it. */
  private split(chunk: Chunk): void {
    const second = this.newChunk(chunk.el, chunk.parked);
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

/** Brings a block's line attribute up to date; true when it had to be written. */
function writeLine(entry: Entry): boolean {
  const { line } = entry.block;
  if (entry.writtenLine === line) return false;
  entry.el.setAttribute('data-line', String(line));
  entry.writtenLine = line;
  return true;
}

// The preview pane's behaviour, without Svelte: drawing the block list into
// the article (coalesced to one patch per frame), progressive rendering,
// following the editor's cursor, goto, link clicks and scroll sync.
import { classifyLink, findHeading } from './anchors.ts';
import { BlockPatcher } from './blockPatcher.ts';
import { blockIndexAtLine, stillListed } from './blocks.ts';
import type { ShownBlock } from './blocks.ts';
import type { Frames } from './frames.ts';
import { createBlockDrawer } from './markdownBlock.ts';
import type { BlockDrawing } from './markdownBlock.ts';
import { observedNear } from './nearView.ts';
import type { NearView } from './nearView.ts';
import { ProgressiveRender } from './progressive.ts';
import { stamp } from './probe.ts';
import type { IpcClient } from '../ipc/client.ts';

/** Scrolls the pane makes itself are not reported as the user's for this long. */
export const ECHO_GUARD_MS = 300;

/** What the preview asks of the native side. */
export type PreviewNative = Pick<IpcClient, 'readImage' | 'openExternal'>;

export interface PreviewHooks {
  openExternal(url: string): Promise<unknown>;
  onBlockClick?(line: number): void;
  onScrollSync?(line: number): void;
  /** A click in the preview that was not a link's (calls up the style picker). */
  onSummon?(): void;
}

export interface PreviewEnvironment {
  frames: Frames;
  now(): number;
  /** How the pane learns whether a block sits in its middle; an IntersectionObserver unless given. */
  middle?: (pane: HTMLElement) => MiddleWatch;
  /** How the patcher learns which chunks lie near the view; an IntersectionObserver unless given. */
  near?: (pane: HTMLElement) => NearView;
}

/**
 * Answers, once the page has laid out, whether an element lies inside the
 * middle 60 % of the pane: known from the page's own layout, so following
 * the cursor never forces one.
 */
export interface MiddleWatch {
  watch(el: Element, answer: (inside: boolean) => void): void;
  disconnect(): void;
}

export function observedMiddle(pane: HTMLElement): MiddleWatch {
  const waiting = new Map<Element, (inside: boolean) => void>();
  const observer = new IntersectionObserver(
    (entries) => {
      for (const e of entries) {
        const answer = waiting.get(e.target);
        if (!answer) continue;
        waiting.delete(e.target);
        observer.unobserve(e.target);
        answer(e.isIntersecting && e.intersectionRatio > 0.999);
      }
    },
    { root: pane, rootMargin: '-20% 0px -20% 0px', threshold: 1 },
  );
  return {
    watch(el, answer) {
      waiting.set(el, answer);
      observer.observe(el);
    },
    disconnect() {
      waiting.clear();
      observer.disconnect();
    },
  };
}

export interface PreviewState {
  blocks: readonly ShownBlock[];
  docKey: string;
  flushSeq: number;
  cursorLine: number;
  follow: boolean;
}

export interface GotoRequest {
  line: number;
  seq: number;
}

/**
 * Frames a centring keeps checking its target after scrolling. Blocks far
 * from the viewport are laid out at an estimated height until they come
 * near it, so the first scroll to a distant block lands beside it and the
 * blocks drawn around it then move it; each later frame corrects for that.
 */
export const CENTRE_SETTLE_FRAMES = 8;

/** The scroll top that centres an element in the pane. */
export function centredScrollTop(scrollTop: number, el: DOMRect, pane: DOMRect): number {
  return Math.max(0, scrollTop + el.top - pane.top - (pane.height - el.height) / 2);
}

/** True when an element lies inside the middle 60 % of the pane. */
export function insideMiddle(el: DOMRect, pane: DOMRect): boolean {
  return el.top > pane.top + pane.height * 0.2 && el.bottom < pane.bottom - pane.height * 0.2;
}

/** Index of the last of `count` items whose top is at or above `mid`; -1 when none is. */
export function lastAtOrAbove(count: number, topAt: (i: number) => number, mid: number): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const m = (lo + hi) >>> 1;
    if (topAt(m) <= mid) lo = m + 1;
    else hi = m;
  }
  return lo - 1;
}

export class PreviewController {
  private readonly patcher: BlockPatcher;
  private readonly progressive: ProgressiveRender;
  private readonly middle: MiddleWatch;
  private state: PreviewState | null = null;
  private activeId: number | null = null;
  /** Where the active block stood in the list. */
  private activeIndex = -1;
  private followedId: number | null = null;
  private lastGotoSeq = 0;
  private echoUntil = 0;
  private handle: number | null = null;
  private dirty = false;
  private centring: {
    target: () => Element | undefined;
    docKey: string;
    settle: number;
  } | null = null;
  private watching: { target: () => Element | undefined; docKey: string } | null = null;
  private syncPending = false;

  constructor(
    private readonly pane: HTMLElement,
    private readonly article: HTMLElement,
    drawing: BlockDrawing,
    private readonly hooks: PreviewHooks,
    private readonly env: PreviewEnvironment,
  ) {
    this.patcher = new BlockPatcher(article, createBlockDrawer(drawing), undefined, (env.near ?? observedNear)(pane));
    this.progressive = new ProgressiveRender(env.frames, () => this.draw());
    this.middle = (env.middle ?? observedMiddle)(pane);
  }

  /** Takes the pane's current properties. */
  update(next: PreviewState): void {
    const prev = this.state;
    this.state = next;
    if (!prev || next.docKey !== prev.docKey) {
      this.patcher.clear();
      this.activeId = this.followedId = null;
      this.patcher.setActive(null);
      this.progressive.start(next.blocks.length);
      this.draw();
    } else if (next.flushSeq !== prev.flushSeq && next.flushSeq > 0) {
      this.progressive.flush();
      this.draw();
      this.patcher.drawAll();
    } else if (next.blocks !== prev.blocks) {
      // The first list after a frame is drawn at once, into the frame to
      // come: waiting for a frame of its own held a keystroke up by one.
      // Typing can outpace painting: the lists after it wait for that
      // frame, which draws only the newest. A hidden preview waits until it
      // is shown again.
      this.dirty = true;
      if (next.follow) {
        if (this.handle === null) this.draw();
        this.schedule();
      }
    } else if (next.follow && !prev.follow) {
      if (this.dirty) this.schedule();
      // Shown again: the cursor may have gone elsewhere meanwhile.
      if (this.activeId !== null) this.centre(this.activeTarget(this.activeId), true);
    }
    if (!prev || next.cursorLine !== prev.cursorLine || next.blocks !== prev.blocks) this.followCursor(prev?.blocks);
  }

  goto(request: GotoRequest): void {
    if (!this.state || request.seq === this.lastGotoSeq) return;
    this.lastGotoSeq = request.seq;
    const blocks = this.state.blocks;
    const id = blocks[blockIndexAtLine(blocks, request.line)]?.id;
    if (id === undefined) return;
    this.setActive(id);
    this.followedId = id;
    if (!this.progressive.allRendered) {
      this.progressive.flush();
      this.draw();
    }
    this.centre(() => this.patcher.element(id), false);
  }

  handleClick(event: MouseEvent): void {
    const target = event.target as Element | null;
    if (!target?.closest) return;
    const link = target.closest('a');
    if (link && this.pane.contains(link)) {
      const to = classifyLink(link.getAttribute('href') ?? '');
      if (to.kind === 'anchor') {
        const anchor = to.anchor;
        const heading = anchor ? this.patcher.heading((headings) => findHeading(headings, anchor)) : null;
        if (heading) {
          event.preventDefault();
          this.centre(() => heading, false);
          return;
        }
      } else {
        event.preventDefault();
        if (to.kind === 'web') this.hooks.openExternal(to.url).catch(() => {});
        return;
      }
    }
    this.hooks.onSummon?.();
    const block = target.closest('.md-block');
    const line = block ? this.patcher.lineOf(block) : undefined;
    if (line !== undefined && line > 0) this.hooks.onBlockClick?.(line);
  }

  handleScroll(): void {
    if (!this.hooks.onScrollSync) return;
    this.syncPending = true;
    this.schedule();
  }

  destroy(): void {
    this.progressive.stop();
    this.middle.disconnect();
    this.patcher.destroy();
    if (this.handle !== null) this.env.frames.cancel(this.handle);
    this.handle = null;
  }

  private draw(): void {
    this.dirty = false;
    const blocks = this.state?.blocks ?? [];
    stamp('patch-start');
    this.patcher.patch(blocks, this.progressive.visible(blocks.length));
    stamp('patch-end');
  }

  private setActive(id: number | null): void {
    this.activeId = id;
    this.patcher.setActive(id);
  }

  private followCursor(before: readonly ShownBlock[] | undefined): void {
    const { blocks, cursorLine, follow } = this.state!;
    const index = blockIndexAtLine(blocks, cursorLine);
    const id = blocks[index]?.id ?? null;
    const was = this.activeId;
    const wasIndex = this.activeIndex;
    this.activeIndex = index;
    if (id === was) return;
    this.setActive(id);
    // The block under the cursor was edited: it is the same block in the same
    // place under a new id, and the preview stays where it is.
    const edited =
      id !== null && was !== null && before !== undefined && before !== blocks && index === wasIndex && !stillListed(blocks, before, wasIndex, was);
    if (id === null || id === this.followedId || !follow || edited) {
      this.followedId = id;
      return;
    }
    this.followedId = id;
    this.centre(this.activeTarget(id), true);
  }

  private activeTarget(id: number): () => Element | undefined {
    return () => (this.followedId === id ? this.patcher.element(id) : undefined);
  }

  private centre(target: () => Element | undefined, onlyIfOutside: boolean): void {
    const docKey = this.state?.docKey ?? '';
    if (onlyIfOutside) {
      // Asked once the block is drawn, answered after the page's next layout.
      this.watching = { target, docKey };
    } else {
      this.echoUntil = this.env.now() + ECHO_GUARD_MS;
      this.centring = { target, docKey, settle: CENTRE_SETTLE_FRAMES };
    }
    this.schedule();
  }

  private schedule(): void {
    this.handle ??= this.env.frames.request(() => this.frame());
  }

  private frame(): void {
    this.handle = null;
    if (this.dirty) this.draw();
    const watching = this.watching;
    this.watching = null;
    const watched = watching && watching.docKey === this.state?.docKey ? watching.target() : undefined;
    if (watched?.isConnected) {
      this.middle.watch(watched, (inside) => {
        if (!inside && watching!.docKey === this.state?.docKey) this.centre(watching!.target, false);
      });
    }
    const centring = this.centring;
    this.centring = null;
    if (centring && centring.docKey === this.state?.docKey && this.scrollTo(centring.target())) {
      // Check again next frame, unless something newer asked for a centring.
      if (centring.settle > 0) {
        this.centring ??= { ...centring, settle: centring.settle - 1 };
        this.echoUntil = this.env.now() + ECHO_GUARD_MS;
        this.schedule();
      }
    }
    if (this.syncPending) {
      this.syncPending = false;
      this.syncScroll();
    }
  }

  /** Centres the element; true when that moved the pane. */
  private scrollTo(el: Element | undefined): boolean {
    if (!el?.isConnected) return false;
    const box = el.getBoundingClientRect();
    const pane = this.pane.getBoundingClientRect();
    const before = this.pane.scrollTop;
    this.pane.scrollTop = centredScrollTop(before, box, pane);
    return Math.abs(this.pane.scrollTop - before) >= 1;
  }

  private syncScroll(): void {
    if (this.env.now() < this.echoUntil) return;
    const paneTop = this.pane.getBoundingClientRect().top;
    const mid = paneTop + this.pane.clientHeight / 2;
    const topOf = (els: HTMLCollection) => (k: number) => els[k]!.getBoundingClientRect().top;
    // Chunks first, then the blocks of the chunk at the middle.
    const chunks = this.article.children;
    for (let c = lastAtOrAbove(chunks.length, topOf(chunks), mid); c >= 0; c--) {
      const blocks = chunks[c]!.children;
      const i = lastAtOrAbove(blocks.length, topOf(blocks), mid);
      if (i < 0) continue;
      const line = this.patcher.lineOf(blocks[i]!);
      if (line !== undefined && line > 0) this.hooks.onScrollSync?.(line);
      return;
    }
  }
}

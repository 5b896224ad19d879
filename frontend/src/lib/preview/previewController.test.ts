// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Mock } from 'vitest';
import { mergeBlocks } from './blocks.ts';
import type { ShownBlock } from './blocks.ts';
import { PreviewController, centredScrollTop, insideMiddle, lastAtOrAbove } from './previewController.ts';
import type { PreviewState } from './previewController.ts';
import { ManualFrames } from './testing/manualFrames.ts';

const para = (id: number, line = id + 1, html = `<p>block ${id}</p>`): ShownBlock => ({ id, start: 0, end: 0, line, html });
const doc = (n: number) => Array.from({ length: n }, (_, i) => para(i, i * 2 + 1));

function rect(top: number, height: number): DOMRect {
  return { top, height, bottom: top + height, left: 0, right: 100, width: 100, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
}

let frames: ManualFrames;
let clock: number;
let pane: HTMLElement;
let article: HTMLElement;
let hooks: {
  openExternal: Mock<(url: string) => Promise<unknown>>;
  onBlockClick: Mock<(line: number) => void>;
  onScrollSync: Mock<(line: number) => void>;
  onSummon: Mock<() => void>;
};
let controller: PreviewController;
let state: PreviewState;

function show(patch: Partial<PreviewState>) {
  state = { ...state, ...patch };
  controller.update(state);
}

const blockEls = () => [...article.querySelectorAll<HTMLElement>('.md-block')];
const drawn = () => blockEls().length;
const firstBlock = () => blockEls()[0]!;

// Block i of the article `top(i)` px down the article and `height(i)` high;
// a chunk spans its blocks.
function layOut(top: (i: number) => number, height: (i: number) => number) {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    if (this === pane) return rect(0, 400);
    const els = blockEls();
    const span = this.classList.contains('md-chunk') ? [...this.children].map((c) => els.indexOf(c as HTMLElement)) : [els.indexOf(this)];
    const first = span[0]!;
    const last = span[span.length - 1]!;
    return rect(top(first) - pane.scrollTop, top(last) + height(last) - top(first));
  });
}

afterEach(() => {
  vi.restoreAllMocks();
});

beforeEach(() => {
  frames = new ManualFrames();
  clock = 1000;
  pane = document.createElement('div');
  article = document.createElement('article');
  pane.appendChild(article);
  document.body.replaceChildren(pane);
  hooks = {
    openExternal: vi.fn(() => Promise.resolve(null)),
    onBlockClick: vi.fn(),
    onScrollSync: vi.fn(),
    onSummon: vi.fn(),
  };
  controller = new PreviewController(
    pane,
    article,
    { images: { read: vi.fn(), measure: vi.fn() }, math: { current: () => null, load: () => new Promise(() => {}) } },
    hooks,
    {
      frames,
      now: () => clock,
      // Answered in the next frame, from the element's box.
      middle: () => ({
        watch: (el, answer) => frames.request(() => answer(insideMiddle(el.getBoundingClientRect(), pane.getBoundingClientRect()))),
        disconnect: () => {},
      }),
    },
  );
  pane.addEventListener('click', (e) => controller.handleClick(e));
  state = { blocks: [], docKey: '', flushSeq: 0, cursorLine: 0, follow: false };
});

describe('progressive rendering', () => {
  it('draws 100 blocks, 900 after the next frame and all 1,000 after the one after', () => {
    show({ docKey: '/a.md', blocks: doc(1000) });
    expect(drawn()).toBe(100);
    frames.step();
    expect(drawn()).toBe(900);
    frames.step();
    expect(drawn()).toBe(1000);
    expect(frames.waiting).toBe(0);
  });

  it('switching documents mid-pass cancels the old pass', () => {
    show({ docKey: '/a.md', blocks: doc(2000) });
    frames.step();
    expect(drawn()).toBe(900);
    show({ docKey: '/b.md', blocks: doc(1200).map((b) => ({ ...b, html: `<p>b ${b.id}</p>` })) });
    expect(drawn()).toBe(100);
    expect(firstBlock().innerHTML).toBe('<p>b 0</p>');
    frames.step();
    expect(drawn()).toBe(900);
    frames.step();
    expect(drawn()).toBe(1200);
    frames.step();
    expect(drawn()).toBe(1200);
  });

  it('a flush draws every block at once while a pass runs', () => {
    show({ docKey: '/a.md', blocks: doc(2000) });
    frames.step();
    show({ flushSeq: 1 });
    expect(drawn()).toBe(2000);
    frames.step();
    expect(drawn()).toBe(2000);
  });

  it('a short document is drawn whole, and blocks added while a pass runs are drawn at its end', () => {
    show({ docKey: '/a.md', blocks: doc(100) });
    expect(drawn()).toBe(100);
    show({ docKey: '/b.md', blocks: doc(1000), follow: true });
    frames.step();
    show({ blocks: doc(1005) });
    frames.step();
    expect(drawn()).toBe(1005);
  });
});

describe('updates', () => {
  it('draws the first list after a frame at once, and of those after it only the newest, in the next frame', () => {
    show({ docKey: '/a.md', blocks: doc(3), follow: true });
    frames.step();
    const first = firstBlock();
    show({ blocks: [para(0, 1, '<p>one</p>'), ...doc(3).slice(1)] });
    expect(firstBlock().innerHTML).toBe('<p>one</p>');
    show({ blocks: [para(0, 1, '<p>two</p>'), ...doc(3).slice(1)] });
    show({ blocks: [para(0, 1, '<p>three</p>'), ...doc(3).slice(1)] });
    expect(firstBlock().innerHTML).toBe('<p>one</p>');
    frames.step();
    expect(firstBlock().innerHTML).toBe('<p>three</p>');
    expect(firstBlock()).toBe(first);
    frames.step();
    show({ blocks: [para(0, 1, '<p>four</p>'), ...doc(3).slice(1)] });
    expect(firstBlock().innerHTML).toBe('<p>four</p>');
  });

  it('a hidden preview draws nothing until it is shown, or flushed', () => {
    show({ docKey: '/a.md', blocks: doc(3), follow: false });
    show({ blocks: [para(0, 1, '<p>one</p>'), ...doc(3).slice(1)] });
    frames.step();
    expect(firstBlock().innerHTML).toBe('<p>block 0</p>');
    show({ follow: true });
    frames.step();
    expect(firstBlock().innerHTML).toBe('<p>one</p>');
    show({ follow: false, blocks: [para(0, 1, '<p>two</p>'), ...doc(3).slice(1)] });
    show({ flushSeq: 1 });
    expect(firstBlock().innerHTML).toBe('<p>two</p>');
  });

  it('a click on a block below an insertion reports its new line', () => {
    show({ docKey: '/a.md', blocks: doc(3), follow: true });
    show({ blocks: doc(3).map((b) => ({ ...b, line: b.line + 4 })) });
    frames.step();
    (blockEls()[2]!.firstElementChild as HTMLElement).click();
    expect(hooks.onBlockClick).toHaveBeenCalledWith(9);
    expect(hooks.onSummon).toHaveBeenCalledTimes(1);
  });
});

describe('cursor follow and goto', () => {
  beforeEach(() => {
    // Blocks 100 px high from the top of a 400 px pane.
    Object.defineProperty(pane, 'clientHeight', { value: 400 });
    layOut(
      (i) => i * 100,
      () => 100,
    );
  });

  it('marks the block under the cursor and centres it only when it is outside the middle', () => {
    show({ docKey: '/a.md', blocks: doc(20), follow: true, cursorLine: 5 });
    expect(article.querySelector('.active')!.getAttribute('data-line')).toBe('5');
    frames.step();
    frames.step();
    // Block 2 spans 200..300 in a 400 px pane: inside the middle 60 %, no scroll.
    expect(pane.scrollTop).toBe(0);
    show({ cursorLine: 21 });
    frames.step();
    frames.step();
    frames.step();
    expect(pane.scrollTop).toBe(1000 - (400 - 100) / 2);
  });

  it('has no active block for a cursor before the first block', () => {
    show({ docKey: '/a.md', blocks: doc(5).map((b) => ({ ...b, line: b.line + 3 })), cursorLine: 2, follow: true });
    expect(article.querySelector('.active')).toBeNull();
  });

  it('goto ends a running pass and centres the block', () => {
    show({ docKey: '/a.md', blocks: doc(1200) });
    controller.goto({ line: 2001, seq: 1 });
    expect(drawn()).toBe(1200);
    frames.step();
    expect(pane.scrollTop).toBe(1000 * 100 - 150);
    controller.goto({ line: 1, seq: 1 });
    frames.step();
    expect(pane.scrollTop).toBe(1000 * 100 - 150);
  });

  it('goto keeps correcting while the blocks around the target take their real height', () => {
    // Blocks are laid out 10 px high until they have been near the viewport,
    // then 100 px, as the pane's skipped blocks are.
    const real = new Set<number>();
    const top = (i: number) => {
      let y = 0;
      for (let k = 0; k < i; k++) y += real.has(k) ? 100 : 10;
      return y;
    };
    layOut(top, (i) => (real.has(i) ? 100 : 10));
    const render = () => {
      for (let i = 0; i < drawn(); i++) {
        if (top(i) + 100 > pane.scrollTop - 400 && top(i) < pane.scrollTop + 800) real.add(i);
      }
    };
    show({ docKey: '/a.md', blocks: doc(200) });
    controller.goto({ line: 301, seq: 1 });
    for (let i = 0; i < 10; i++) {
      frames.step();
      render();
    }
    const box = blockEls()[150]!.getBoundingClientRect();
    expect(box.top).toBe((400 - 100) / 2);
  });

  it('reports the block at the middle on scroll, but not the pane’s own centring', () => {
    show({ docKey: '/a.md', blocks: doc(20) });
    controller.goto({ line: 21, seq: 1 });
    frames.step();
    controller.handleScroll();
    frames.step();
    expect(hooks.onScrollSync).not.toHaveBeenCalled();
    clock += 301;
    pane.scrollTop = 530;
    controller.handleScroll();
    controller.handleScroll();
    frames.step();
    // The middle is 730 px down the article: block 7 (700..800), line 15.
    expect(hooks.onScrollSync.mock.calls).toEqual([[15]]);
  });
});

describe('typing', () => {
  beforeEach(() => {
    Object.defineProperty(pane, 'clientHeight', { value: 400 });
    layOut(
      (i) => i * 100,
      () => 100,
    );
  });

  it('an edited block under the cursor stays the active block and reads no layout', () => {
    show({ docKey: '/a.md', blocks: doc(300), follow: true, cursorLine: 301 });
    for (let i = 0; i < 12; i++) frames.step();
    const spy = vi.mocked(HTMLElement.prototype.getBoundingClientRect);
    spy.mockClear();
    const edited = doc(300).map((b) => (b.id === 150 ? para(1000, b.line, '<p>edited</p>') : b));
    show({ blocks: edited });
    for (let i = 0; i < 4; i++) frames.step();
    expect(article.querySelector('.active')!.innerHTML).toBe('<p>edited</p>');
    expect(spy).not.toHaveBeenCalled();
  });

  it('a keystroke in the block under the cursor of a long note reads no block outside the edited stretch', () => {
    let reads = 0;
    // Blocks that count the reads of their id.
    const list = doc(3000).map((b) => {
      const id = b.id;
      return Object.defineProperty({ ...b }, 'id', { get: () => (reads++, id), enumerable: true });
    });
    show({ docKey: '/a.md', blocks: list, follow: true, cursorLine: 3001 });
    for (let i = 0; i < 4; i++) frames.step();
    const typed = mergeBlocks(list, {
      path: '/a.md',
      full: false,
      from: 1500,
      to: 1501,
      blocks: [{ id: 5000, start: 0, end: 0, line: 3001, html: '<p>edited</p>' }],
      shift: 1,
      lineShift: 0,
    });
    reads = 0;
    show({ blocks: typed });
    expect(reads).toBe(0);
    expect(article.querySelector('.active')!.innerHTML).toBe('<p>edited</p>');
  });

  it('a cursor that moves while the preview is hidden is followed when it is shown', () => {
    show({ docKey: '/a.md', blocks: doc(30), follow: true, cursorLine: 1 });
    frames.step();
    show({ follow: false, cursorLine: 51 });
    for (let i = 0; i < 4; i++) frames.step();
    expect(pane.scrollTop).toBe(0);
    show({ follow: true });
    for (let i = 0; i < 4; i++) frames.step();
    expect(pane.scrollTop).toBe(2500 - (400 - 100) / 2);
  });

  it('scroll sync finds the block at the middle across chunks', () => {
    show({ docKey: '/a.md', blocks: doc(250) });
    frames.step();
    expect(article.children.length).toBe(3);
    clock += 301;
    pane.scrollTop = 15_000;
    controller.handleScroll();
    frames.step();
    // The middle is 15,200 px down: block 152, line 305.
    expect(hooks.onScrollSync.mock.calls).toEqual([[305]]);
  });
});

describe('link clicks', () => {
  const click = (html: string) => {
    show({ docKey: '/a.md', blocks: [para(0, 1, '<h2>标题</h2>'), para(1, 3, '<h2>Hello World</h2>'), para(2, 5, `<p>${html}</p>`)] });
    const a = article.querySelector('p a') as HTMLElement;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    a.dispatchEvent(event);
    return event;
  };

  it.each([
    ['<a href="#%E6%A0%87%E9%A2%98">x</a>', '标题'],
    ['<a href="#hello-world">x</a>', 'Hello World'],
    ['<a href="#HELLO WORLD">x</a>', 'Hello World'],
  ])('%s scrolls to its heading', (html, heading) => {
    const spy = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect');
    const event = click(html);
    expect(event.defaultPrevented).toBe(true);
    frames.step();
    expect(spy.mock.contexts.some((el) => (el as HTMLElement).textContent === heading)).toBe(true);
    expect(hooks.onSummon).not.toHaveBeenCalled();
  });

  it.each([
    ['<a href="#%E6%A0">x</a>', false],
    ['<a href="#nowhere">x</a>', false],
  ])('%s without a heading is an ordinary click', (html) => {
    const event = click(html);
    expect(event.defaultPrevented).toBe(false);
    expect(hooks.onSummon).toHaveBeenCalledTimes(1);
    expect(hooks.onBlockClick).toHaveBeenCalledWith(5);
  });

  it.each([
    ['<a href="https://example.test/a">x</a>', 'https://example.test/a'],
    ['<a href="HTTP://example.test">x</a>', 'HTTP://example.test'],
    ['<a href="notes/a.md">x</a>', null],
    ['<a href="mailto:a@b.test">x</a>', null],
  ])('%s opens %s in the system browser, nothing else happens', (html, url) => {
    hooks.openExternal.mockImplementation(() => Promise.reject('failed'));
    const event = click(html);
    expect(event.defaultPrevented).toBe(true);
    expect(hooks.openExternal.mock.calls).toEqual(url ? [[url]] : []);
    expect(hooks.onSummon).not.toHaveBeenCalled();
    expect(hooks.onBlockClick).not.toHaveBeenCalled();
  });
});

describe('geometry', () => {
  it('centres an element and never scrolls above the top', () => {
    expect(centredScrollTop(500, rect(300, 100), rect(100, 400))).toBe(550);
    expect(centredScrollTop(0, rect(50, 20), rect(0, 400))).toBe(0);
  });

  it('finds the last top at or above a point by bisection', () => {
    const tops = [0, 40, 90, 200];
    expect([-1, 0, 40, 89, 90, 500].map((mid) => lastAtOrAbove(tops.length, (i) => tops[i]!, mid))).toEqual([-1, 0, 1, 1, 2, 3]);
  });
});

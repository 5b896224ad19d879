// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { BlockPatcher, CHUNK_BLOCKS, PARK_ABOVE_BLOCKS } from './blockPatcher.ts';
import type { NearChange } from './nearView.ts';
import { mergeBlocks, normaliseBlocks, type ShownBlock } from './blocks.ts';
import { MockDocument } from '../ipc/mock/documents.ts';

// A small seeded generator, so a failing sequence can be replayed.
function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
  };
}

function setup() {
  const article = document.createElement('article');
  document.body.replaceChildren(article);
  const drawn: number[] = [];
  const tasks: (() => void)[] = [];
  const patcher = new BlockPatcher(
    article,
    (el, html) => {
      drawn.push(Number(el.dataset.blockId));
      el.innerHTML = html;
    },
    (task) => tasks.push(task),
  );
  // Runs the tasks the patcher left for later; answers how many ran.
  const settle = () => {
    let ran = 0;
    for (; tasks.length > 0; ran++) tasks.shift()!();
    return ran;
  };
  return { article, patcher, drawn, settle };
}

const blockEls = (article: HTMLElement) => [...article.querySelectorAll<HTMLElement>('.md-block')];
const ids = (article: HTMLElement) => blockEls(article).map((el) => Number(el.dataset.blockId));

// Every block sits in a chunk, no chunk is empty or overfull, and the chunk
// holding the active block says so.
function expectChunked(article: HTMLElement) {
  for (const chunk of article.children) {
    expect(chunk.className).toMatch(/^md-chunk( parked)?( has-active)?$/);
    expect(chunk.children.length).toBeGreaterThan(0);
    expect(chunk.children.length).toBeLessThanOrEqual(2 * CHUNK_BLOCKS);
    expect(chunk.classList.contains('has-active')).toBe(chunk.querySelector('.active') !== null);
  }
}

describe('block patcher against a model', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('random inserts, removals, moves and changes (seed %i)', (seed) => {
    const rnd = random(seed);
    const { article, patcher, drawn, settle } = setup();
    let nextId = 0;
    const block = (html: string): ShownBlock => ({ id: nextId++, start: 0, end: 0, line: 0, html });
    let list: ShownBlock[] = Array.from({ length: 20 }, (_, i) => block(`<p>b${i}</p>`));
    patcher.patch(list);
    for (let round = 0; round < 60; round++) {
      const before = new Map(blockEls(article).map((el) => [Number(el.dataset.blockId), el]));
      const next = [...list];
      const changed = new Set<number>();
      for (let k = 1 + Math.floor(rnd() * 4); k > 0; k--) {
        const at = Math.floor(rnd() * (next.length + 1));
        const op = rnd();
        if (op < 0.3 || next.length < 3) {
          const b = block(`<p>new ${nextId}</p>`);
          next.splice(at, 0, b);
          changed.add(b.id);
        } else if (op < 0.55) next.splice(Math.min(at, next.length - 1), 1);
        else if (op < 0.8) {
          const moved = next.splice(Math.min(at, next.length - 1), 1)[0]!;
          next.splice(Math.floor(rnd() * (next.length + 1)), 0, moved);
        } else {
          const i = Math.min(at, next.length - 1);
          const edited = { ...next[i]!, html: `<p>edit ${round}</p>` };
          next[i] = edited;
          changed.add(edited.id);
        }
      }
      list = next.map((b, i) => (b.line === i + 1 ? b : { ...b, line: i + 1 }));
      drawn.length = 0;
      if (rnd() < 0.5) patcher.setActive(list[Math.floor(rnd() * list.length)]?.id ?? null);
      patcher.patch(list);

      expect(ids(article)).toEqual(list.map((b) => b.id));
      expectChunked(article);
      const els = blockEls(article);
      expect(els.map((el) => patcher.lineOf(el))).toEqual(list.map((b) => b.line));
      settle();
      list.forEach((b, i) => {
        const el = els[i]!;
        expect(el.innerHTML).toBe(b.html);
        expect(el.dataset.line).toBe(String(b.line));
        if (before.has(b.id)) expect(el).toBe(before.get(b.id));
      });
      expect(new Set(drawn)).toEqual(new Set([...changed].filter((id) => list.some((b) => b.id === id))));
    }
  });

  it('follows merged updates whose blocks after the edit move in place', () => {
    const { article, patcher, drawn, settle } = setup();
    const doc = new MockDocument('/n.md', Array.from({ length: 400 }, (_, i) => `para ${i}`).join('\n\n') + '\n');
    let list = normaliseBlocks(doc.allBlocks());
    patcher.patch(list);
    const rnd = random(11);
    for (let round = 0; round < 60; round++) {
      const at = Math.floor(rnd() * doc.text.length);
      const insert = ['x', '\n\n', '\nmore\n\n', ''][Math.floor(rnd() * 4)]!;
      const { update } = doc.edit([{ start: at, end: insert ? at : Math.min(doc.text.length, at + 3), insert }]);
      const before = new Map(blockEls(article).map((el) => [Number(el.dataset.blockId), el]));
      drawn.length = 0;
      list = mergeBlocks(list, { path: '/n.md', full: false, ...update });
      patcher.patch(list);
      if (rnd() < 0.7) settle();
      const want = normaliseBlocks(doc.allBlocks());
      const els = blockEls(article);
      expect(els.map((el) => patcher.lineOf(el))).toEqual(want.map((b) => b.line));
      settle();
      expect(els.map((el) => [Number(el.dataset.blockId), Number(el.dataset.line), el.innerHTML])).toEqual(
        want.map((b) => [b.id, b.line, b.html]),
      );
      // What was not drawn again was there before: the same block, or the element of the one it replaced.
      const kept = new Set(before.values());
      for (const el of els) if (!drawn.includes(Number(el.dataset.blockId))) expect(kept.has(el)).toBe(true);
      expect(drawn.length).toBeLessThanOrEqual(update.blocks.length);
      expectChunked(article);
    }
  });

  it('patches a merged keystroke without reading the blocks before and after its stretch', () => {
    const { article, patcher, settle } = setup();
    let reads = 0;
    // Blocks that count the reads of their line.
    const counted = (b: ShownBlock): ShownBlock => {
      let line = b.line;
      return Object.defineProperty({ ...b }, 'line', {
        get: () => (reads++, line),
        set: (v: number) => (line = v),
        enumerable: true,
      });
    };
    const list = Array.from({ length: 3000 }, (_, i) => counted({ id: i, start: 2 * i, end: 2 * i + 1, line: i + 1, html: `<p>${i}</p>` }));
    patcher.patch(list);
    settle();
    const update = { path: '/n.md', full: false, from: 1500, to: 1501, shift: 1, lineShift: 0 };
    const typed = mergeBlocks(list, { ...update, blocks: [{ id: 3000, start: 3000, end: 3002, line: 1501, html: '<p>1500x</p>' }] });
    reads = 0;
    patcher.patch(typed);
    expect(reads).toBe(0);
    const els = blockEls(article);
    expect([ids(article)[1500], els[1500]!.innerHTML, patcher.lineOf(els[2999]!)]).toEqual([3000, '<p>1500x</p>', 3000]);
  });

  it('writes the lines an insertion moved after the patch, a slice per task', () => {
    const { article, patcher, settle } = setup();
    const list = Array.from({ length: 9000 }, (_, i): ShownBlock => ({ id: i, start: 0, end: 0, line: i + 1, html: '' }));
    patcher.patch(list);
    settle();
    const added: ShownBlock = { id: 9000, start: 0, end: 0, line: 1, html: '<p>new</p>' };
    patcher.patch([added, ...list.map((b) => ({ ...b, line: b.line + 1 }))]);
    const last = blockEls(article).at(-1)!;
    expect([last.dataset.line, patcher.lineOf(last)]).toEqual(['9000', 9001]);
    expect(settle()).toBe(3);
    expect(blockEls(article).map((el) => Number(el.dataset.line))).toEqual(Array.from({ length: 9001 }, (_, i) => i + 1));
  });

  it('draws only the first blocks of a list while a pass is running, then the rest', () => {
    const { article, patcher } = setup();
    const list = Array.from({ length: 10 }, (_, i) => ({ id: i, start: 0, end: 0, line: i + 1, html: `<p>${i}</p>` }));
    patcher.patch(list, 4);
    expect(ids(article)).toEqual([0, 1, 2, 3]);
    const first = blockEls(article)[0];
    patcher.patch(list);
    expect(ids(article)).toHaveLength(10);
    expect(blockEls(article)[0]).toBe(first);
  });

  it('gives the element of an edited block to the block replacing it, drawn again only if its HTML changed', () => {
    const { article, patcher, drawn } = setup();
    const block = (id: number, html: string) => ({ id, start: 0, end: 0, line: id + 1, html });
    patcher.patch([block(0, '<p>a</p>'), block(1, '<p>b</p>'), block(2, '<p>c</p>')]);
    patcher.setActive(1);
    const [, el] = blockEls(article);
    drawn.length = 0;
    // An Enter at the end of the paragraph: a new id, the same HTML.
    patcher.patch([block(0, '<p>a</p>'), block(3, '<p>b</p>'), block(2, '<p>c</p>')]);
    patcher.setActive(3);
    expect([blockEls(article)[1] === el, drawn, el!.dataset.blockId, el!.className, patcher.idOf(el!)]).toEqual([true, [], '3', 'md-block active', 3]);
    // A key typed into it, then Enter in its middle: the first half keeps the element.
    patcher.patch([block(0, '<p>a</p>'), block(4, '<p>bx</p>'), block(2, '<p>c</p>')]);
    patcher.patch([block(0, '<p>a</p>'), block(5, '<p>b</p>'), block(6, '<p>x</p>'), block(2, '<p>c</p>')]);
    patcher.setActive(6);
    expect([blockEls(article)[1] === el, ids(article), drawn, el!.innerHTML]).toEqual([true, [0, 5, 6, 2], [4, 5, 6], '<p>b</p>']);
    expect(blockEls(article).map((e) => e.className)).toEqual(['md-block', 'md-block', 'md-block active', 'md-block']);
    expectChunked(article);
    // A block inserted before one still listed takes no element.
    patcher.patch([block(0, '<p>a</p>'), block(7, '<p>new</p>'), block(5, '<p>b</p>'), block(6, '<p>x</p>'), block(2, '<p>c</p>')]);
    expect([blockEls(article)[2] === el, patcher.idOf(el!)]).toEqual([true, 5]);
  });

  it('marks the active block, also one drawn after it was chosen', () => {
    const { article, patcher } = setup();
    const list = [0, 1, 2].map((i) => ({ id: i, start: 0, end: 0, line: i + 1, html: '<p>x</p>' }));
    patcher.patch(list, 1);
    patcher.setActive(2);
    patcher.patch(list);
    expect(blockEls(article).map((el) => el.className)).toEqual(['md-block', 'md-block', 'md-block active']);
    expectChunked(article);
    patcher.setActive(0);
    expect([...article.querySelectorAll('.active')].map((el) => (el as HTMLElement).dataset.blockId)).toEqual(['0']);
    expectChunked(article);
  });

  it('fills chunks in order when drawing, and keeps them bounded under edits in one place', () => {
    const { article, patcher } = setup();
    let list = Array.from({ length: 1050 }, (_, i) => ({ id: i, start: 0, end: 0, line: i + 1, html: `<p>${i}</p>` }));
    patcher.patch(list, 100);
    patcher.patch(list);
    expect([...article.children].map((c) => c.children.length)).toEqual([...Array(10).fill(100), 50]);
    patcher.setActive(150);
    // Enter after Enter in one block of the second chunk, then deleting them again.
    let nextId = 2000;
    for (let k = 0; k < 300; k++) {
      const at = list.findIndex((b) => b.id === 150) + 1;
      list = [...list.slice(0, at), { id: nextId, start: 0, end: 0, line: 0, html: `<p>n${nextId++}</p>` }, ...list.slice(at)];
      patcher.patch(list);
    }
    expectChunked(article);
    list = list.filter((b) => b.id < 2000);
    patcher.patch(list);
    expect(ids(article)).toEqual(list.map((b) => b.id));
    expectChunked(article);
  });
});

describe('another document', () => {
  it('keeps nothing of the document shown before', () => {
    const { article, patcher, settle } = setup();
    const block = (id: number) => ({ id, start: 0, end: 0, line: id + 1, html: `<p>${id}</p>` });
    const before = Array.from({ length: 250 }, (_, i) => block(i));
    patcher.patch(before);
    patcher.setActive(3);
    const left = patcher.elements();
    patcher.clear();
    patcher.setActive(null);
    patcher.patch([block(1000), block(1001)]);
    settle();
    expect(patcher.elements().map((el) => patcher.idOf(el))).toEqual([1000, 1001]);
    expect(before.map((b) => patcher.element(b.id)).filter(Boolean)).toEqual([]);
    expect(left.some((el) => el.isConnected)).toBe(false);
    expect(article.querySelectorAll('.md-chunk')).toHaveLength(1);
  });
});

describe('block patcher in a long list', () => {
  // Near the view as the test says, told as the page would after its layout.
  function longSetup(total = PARK_ABOVE_BLOCKS + 500) {
    const article = document.createElement('article');
    document.body.replaceChildren(article);
    let tell: NearChange = () => {};
    const observed = new Set<Element>();
    const tasks: (() => void)[] = [];
    const patcher = new BlockPatcher(
      article,
      (el, html) => (el.innerHTML = html),
      (task) => tasks.push(task),
      (onChange) => {
        tell = onChange;
        return { observe: (el) => observed.add(el), unobserve: (el) => observed.delete(el), disconnect: () => observed.clear() };
      },
    );
    const list = Array.from({ length: total }, (_, i): ShownBlock => {
      const html = i % 10 === 0 ? `<h2>Part ${i}</h2>` : `<p>text ${i}</p>`;
      return { id: i, start: 0, end: 0, line: i + 1, html };
    });
    const chunks = () => [...article.children] as HTMLElement[];
    // Reports the chunks at these places near, every other one far.
    const view = (...near: number[]) => chunks().forEach((c, i) => tell(c, near.includes(i), 5000));
    const drawnChunks = () => chunks().flatMap((c, i) => (c.querySelector('p, h2') ? [i] : []));
    const settle = () => {
      while (tasks.length > 0) tasks.shift()!();
    };
    return {
      article,
      patcher,
      list,
      chunks,
      view,
      drawnChunks,
      observed,
      settle,
      tell: (el: Element, near: boolean, height: number) => tell(el, near, height),
    };
  }

  it.each([
    ['drawn whole', 2000],
    ['parked away from the view', PARK_ABOVE_BLOCKS + 500],
  ])('writes the lines an Enter moved in the chunks near the view only, a chunk coming near its own (%s)', (_, total) => {
    const { article, patcher, list, chunks, view, settle, tell } = longSetup(total);
    patcher.patch(list);
    view(0, 1);
    settle();
    const writes: string[] = [];
    const setAttribute = Element.prototype.setAttribute;
    Element.prototype.setAttribute = function (name: string, value: string) {
      if (name === 'data-line') writes.push(value);
      setAttribute.call(this, name, value);
    };
    try {
      // An Enter at the top: every block after it moves down a line.
      const added: ShownBlock = { id: total, start: 0, end: 0, line: 1, html: '<p>new</p>' };
      patcher.patch([added, ...list.map((b) => ({ ...b, line: b.line + 1 }))]);
      settle();
      // The new block's own line, and those of the two chunks in view.
      expect(writes.length).toBeLessThanOrEqual(1 + 2 * CHUNK_BLOCKS + 1);
      const els = blockEls(article);
      expect(els.slice(0, 2 * CHUNK_BLOCKS).map((el) => Number(el.dataset.line))).toEqual(
        Array.from({ length: 2 * CHUNK_BLOCKS }, (_, i) => i + 1),
      );
      // What reads a far block's line asks the patcher.
      const far = els.at(-1)!;
      expect(patcher.lineOf(far)).toBe(total + 1);
      // Scrolled there, its chunk's attributes follow.
      tell(chunks().at(-1)!, true, 5000);
      expect(far.dataset.line).toBe(String(total + 1));
    } finally {
      Element.prototype.setAttribute = setAttribute;
    }
  });

  it('draws only the chunks near the view, each block kept as an element with its id and line', () => {
    const { article, patcher, list, chunks, view, drawnChunks, tell } = longSetup();
    patcher.patch(list, CHUNK_BLOCKS);
    view(0);
    patcher.patch(list);
    expect(blockEls(article)).toHaveLength(list.length);
    // The chunk after one near the view begins drawn, the rest parked.
    expect(drawnChunks()).toEqual([0, 1]);
    view(0);
    expect(drawnChunks()).toEqual([0]);
    view(0, 1, 2);
    expect(drawnChunks()).toEqual([0, 1, 2]);
    view(1, 2);
    expect(drawnChunks()).toEqual([1, 2]);
    // A parked chunk keeps the height it had, so the pane does not jump.
    expect([chunks()[0]!.style.height, chunks()[1]!.style.height]).toEqual(['5000px', '']);
    // A hidden pane tells of chunks far and of no height: they stay drawn.
    tell(chunks()[1]!, false, 0);
    expect(drawnChunks()).toEqual([1, 2]);
    const far = blockEls(article)[150 * CHUNK_BLOCKS]!;
    expect([far.dataset.blockId, patcher.lineOf(far), far.childElementCount]).toEqual([String(150 * CHUNK_BLOCKS), 150 * CHUNK_BLOCKS + 1, 0]);
  });

  it('edits a parked block without drawing it, and draws what is asked for', () => {
    const { patcher, list, view, drawnChunks } = longSetup();
    patcher.patch(list);
    view(0);
    const edited = [...list];
    edited[5000] = { ...list[5000]!, html: '<p>changed</p>' };
    patcher.patch(edited);
    expect(drawnChunks()).toEqual([0]);
    expect(patcher.element(5000)!.innerHTML).toBe('<p>changed</p>');
    expect(drawnChunks()).toEqual([0, 50]);
  });

  it('finds a heading of a parked block by what the caller picks, and draws it', () => {
    const { patcher, list, view } = longSetup();
    patcher.patch(list);
    view(0);
    const heading = patcher.heading((hs) => hs.find((h) => h.textContent === 'Part 12340') ?? null);
    expect(heading?.isConnected).toBe(true);
    expect(heading?.closest('.md-block')).toBe(patcher.element(12340));
    expect(patcher.heading(() => null)).toBeNull();
  });

  it('draws everything for an export, and parks again after the next patch', () => {
    const { article, patcher, list, view, drawnChunks, observed } = longSetup();
    patcher.patch(list);
    view(0);
    patcher.drawAll();
    expect(blockEls(article).every((el) => el.childElementCount === 1)).toBe(true);
    view(0);
    expect(drawnChunks()).toHaveLength(article.children.length);
    observed.clear();
    patcher.patch(list.slice(1));
    // Every chunk is asked about again.
    expect(observed.size).toBe(article.children.length);
    view(0);
    expect(drawnChunks()).toEqual([0]);
  });

  it('keeps a list of up to the limit drawn whatever the view', () => {
    const { patcher, list, view, drawnChunks, chunks } = longSetup(PARK_ABOVE_BLOCKS);
    patcher.patch(list);
    view(0);
    expect(drawnChunks()).toHaveLength(chunks().length);
  });

  it('keeps chunks bounded and in order while typing Enter in a drawn chunk', () => {
    const { article, patcher, list, view, drawnChunks } = longSetup();
    patcher.patch(list);
    view(0, 1);
    let next = list;
    let nextId = 10 ** 6;
    for (let k = 0; k < 150; k++) {
      const at = next.findIndex((b) => b.id === 150) + 1;
      next = [...next.slice(0, at), { id: nextId, start: 0, end: 0, line: 0, html: `<p>n${nextId++}</p>` }, ...next.slice(at)];
      patcher.patch(next);
    }
    expect(ids(article)).toEqual(next.map((b) => b.id));
    expectChunked(article);
    // The new blocks are drawn where they were typed.
    expect(patcher.element(nextId - 1)!.innerHTML).toBe(`<p>n${nextId - 1}</p>`);
    expect(drawnChunks().slice(0, 2)).toEqual([0, 1]);
  });
});

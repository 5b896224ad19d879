// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { createIpcClient } from '../ipc/client.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import { imageLinkFor } from '../documents/paths.ts';
import { localImagePath, rewriteCachedImages } from './images.ts';
import { createBlockDrawer } from './markdownBlock.ts';
import type { MathEngine } from './mathEngine.ts';

const noMath: MathEngine = { current: () => null, load: () => new Promise(() => {}) };

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

const ROOT = '/home/writer/Documents/quillnest';

// Blocks drawn against the mock native through the page's IPC client, whose
// image cache is what keeps an image to one read.
function harness(files: Record<string, string> = {}) {
  const mock = new MockNative({ root: ROOT, files });
  const client = createIpcClient(() => mock);
  const draw = createBlockDrawer({
    images: { read: (rel) => client.readImage(rel), measure: async () => ({ width: 40, height: 30 }) },
    math: noMath,
  });
  const block = (html: string) => {
    const el = document.createElement('div');
    document.body.appendChild(el);
    draw(el, html);
    return el;
  };
  const reads = () => mock.callsOf('image_read').map((a) => a.rel);
  return { mock, draw, block, reads };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('workspace images in a block', () => {
  it('reads ./images/a.png and images/a.png once, and fades them in with their size', async () => {
    const h = harness({ [`${ROOT}/images/a.png`]: 'data:image/png;base64,AAAA' });
    const a = h.block('<p><img src="./images/a.png" alt="a" /></p>');
    const b = h.block('<p><img src="images/a.png" alt="b" /></p>');
    expect(a.querySelector('img')!.classList.contains('is-loading')).toBe(true);
    await settle();
    h.block('<p><img src="images/a.png" alt="c" /></p>');
    await settle();
    expect(h.reads()).toEqual(['images/a.png']);
    for (const el of [a, b]) {
      const img = el.querySelector('img')!;
      expect(img.getAttribute('src')).toBe('data:image/png;base64,AAAA');
      expect([img.width, img.height]).toEqual([40, 30]);
      expect([...img.classList]).toEqual(['is-fresh']);
    }
  });

  it('asks again in the next block after a failed read, and leaves the failed image as written', async () => {
    const h = harness();
    const a = h.block('<p><img src="images/b.png" alt="" /></p>');
    await settle();
    const img = a.querySelector('img')!;
    expect(img.getAttribute('src')).toBe('images/b.png');
    expect(img.className).toBe('');
    h.mock.vault.write(`${ROOT}/images/b.png`, 'data:image/png;base64,BBBB');
    const b = h.block('<p><img src="images/b.png" alt="" /></p>');
    await settle();
    expect(h.reads()).toEqual(['images/b.png', 'images/b.png']);
    expect(b.querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,BBBB');
  });

  it('reads a file name the engine percent-encoded by its own name', async () => {
    const h = harness({ [`${ROOT}/images/图 1.png`]: 'data:image/png;base64,CCCC' });
    const el = h.block('<p><img src="images/%E5%9B%BE%201.png" alt="" /></p>');
    await settle();
    expect(h.reads()).toEqual(['images/图 1.png']);
    expect(el.querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,CCCC');
  });

  it('shows known images at once when the block is drawn again after an edit', async () => {
    const h = harness({ [`${ROOT}/images/c.png`]: 'data:image/png;base64,CCCC' });
    const el = h.block('<p><img src="images/c.png" alt="" /> one</p>');
    await settle();
    h.draw(el, '<p><img src="images/c.png" alt="" /> two</p>');
    const img = el.querySelector('img')!;
    expect(img.getAttribute('src')).toBe('data:image/png;base64,CCCC');
    expect(img.getAttribute('width')).toBe('40');
    expect(img.classList.contains('is-fresh')).toBe(false);
    expect(h.reads()).toHaveLength(1);
  });

  it('leaves other images to the web view', () => {
    const h = harness();
    const el = h.block('<p><img src="pic.png" alt="" /><img src="https://example.test/x.png" alt="" /></p>');
    expect(h.reads()).toEqual([]);
    expect([...el.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual(['pic.png', 'https://example.test/x.png']);
  });

  it('typesets math only in blocks that hold a dollar sign', () => {
    const current = vi.fn(() => ({ renderToString: (tex: string) => `<b>${tex}</b>` }));
    const draw = createBlockDrawer({ images: { read: vi.fn(), measure: vi.fn() }, math: { current, load: vi.fn() } });
    const el = document.createElement('div');
    draw(el, '<p>plain</p>');
    expect(current).not.toHaveBeenCalled();
    draw(el, '<p><span class="md-math">$x$</span></p>');
    expect(el.innerHTML).toBe('<p><span class="md-math"><b>x</b></span></p>');
  });

  it('typesets blocks drawn before KaTeX arrived once it has loaded', async () => {
    let loaded: { renderToString: (t: string) => string } | null = null;
    const arrival = deferred<{ renderToString: (t: string) => string }>();
    const draw = createBlockDrawer({
      images: { read: vi.fn(), measure: vi.fn() },
      math: { current: () => loaded, load: () => arrival.promise },
    });
    const el = document.createElement('div');
    document.body.appendChild(el);
    draw(el, '<p><span class="md-math">$y$</span></p>');
    const gone = document.createElement('div');
    document.body.appendChild(gone);
    draw(gone, '<p><span class="md-math">$z$</span></p>');
    gone.remove();
    loaded = { renderToString: (t) => `<i>${t}</i>` };
    arrival.resolve(loaded);
    await settle();
    expect(el.innerHTML).toBe('<p><span class="md-math"><i>y</i></span></p>');
    expect(gone.innerHTML).toBe('<p><span class="md-math">$z$</span></p>');
  });
});

describe('image paths', () => {
  it.each([
    ['images/a.png', 'images/a.png'],
    ['./images/a.png', 'images/a.png'],
    ['images/%E5%9B%BE.png', 'images/图.png'],
    ['images/%E5%9B.png', 'images/%E5%9B.png'],
    ['././images/a.png', null],
    ['pic.png', null],
    ['/images/a.png', null],
    ['https://x.test/images/a.png', null],
  ])('%s → %s', (src, rel) => {
    expect(localImagePath(src)).toBe(rel);
  });

  // From a note's own folder (a note outside the workspace links so).
  it.each([
    ['../Documents/quillnest/images/%E5%9B%BE.png', '/home/w/Documents/quillnest/images/图.png'],
    ['./pic.png', '/home/w/dropped/pic.png'],
    ['images/a.png', 'images/a.png'],
    ['/etc/a.png', null],
    ['https://x.test/a.png', null],
    ['data:image/png;base64,QQ==', null],
    ['#top', null],
  ])('%s from /home/w/dropped → %s', (src, rel) => {
    expect(localImagePath(src, '/home/w/dropped')).toBe(rel);
  });

  it('writes a known image into the HTML with its size and leaves the rest', () => {
    const sized = new Map([['images/a&b.png', { uri: 'data:image/png;base64,QQ==', width: 3, height: 2 }]]);
    expect(rewriteCachedImages('<p><img src="./images/a&amp;b.png" alt="x" /><img src="images/z.png" alt="" /></p>', sized)).toBe(
      '<p><img src="data:image/png;base64,QQ==" width="3" height="2" data-local="1" alt="x" /><img src="images/z.png" alt="" /></p>',
    );
  });
});

// A dropped image's link from the note it goes into holds on disk.
describe('image links of dropped images', () => {
  it.each([
    ['/home/w/Documents/quillnest/a.md', 'images/p.png'],
    ['/home/w/Documents/quillnest/sub/b.md', 'images/p.png'],
    [null, 'images/p.png'],
    ['/home/w/dropped/notes.md', '../Documents/quillnest/images/p.png'],
    ['/home/w/Documents/quillnest-old/c.md', '../quillnest/images/p.png'],
    ['/n.md', 'home/w/Documents/quillnest/images/p.png'],
  ])('from %s → %s', (note, link) => {
    expect(imageLinkFor(note, '/home/w/Documents/quillnest', 'images/p.png')).toBe(link);
  });

  it('percent-encodes what would break the link, and the preview reads it back', () => {
    const link = imageLinkFor('/tmp/n.md', '/home/我的 (1)', 'images/p.png');
    expect(link).toBe('../home/%E6%88%91%E7%9A%84%20(1)/images/p.png');
    expect(localImagePath(link, '/tmp')).toBe('/home/我的 (1)/images/p.png');
  });
});

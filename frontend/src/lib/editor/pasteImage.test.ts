// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { paste, select, testEditor } from './testEditor.ts';

// The placeholder counter is shared by the page, so these run in this order.
describe('image paste', () => {
  it('two pastes in flight each swap their own placeholder, in whatever order the store answers', async () => {
    const answers: ((rel: string) => void)[] = [];
    const saved: [string, string][] = [];
    const onImagePaste = vi.fn();
    const t = testEditor('ab', {
      saveImage: (data, mime) =>
        new Promise((resolve) => {
          saved.push([data, mime]);
          answers.push(resolve);
        }),
      onImagePaste,
    });
    select(t.view, 1);
    paste(t.view, { 'text/html': '<img src="x">' }, [
      new File(['note'], 'n.txt', { type: 'text/plain' }),
      new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], 'a.png', { type: 'image/png' }),
    ]);
    expect(t.view.state.doc.toString()).toBe('a![上传中…](uploading-1)b');
    paste(t.view, {}, [new File(['GIF8'], 'b.gif', { type: 'image/gif' })]);
    expect(t.view.state.doc.toString()).toBe('a![上传中…](uploading-1)![上传中…](uploading-2)b');

    await vi.waitFor(() => expect(answers).toHaveLength(2), { timeout: 5000 });
    expect(saved).toEqual([
      ['iVBORw==', 'image/png'],
      ['R0lGOA==', 'image/gif'],
    ]);
    answers[1]?.('images/paste-2.png');
    await vi.waitFor(() => expect(t.view.state.doc.toString()).toBe('a![上传中…](uploading-1)![图片](images/paste-2.png)b'), {
      timeout: 5000,
    });
    answers[0]?.('images/paste-1.png');
    await vi.waitFor(
      () => expect(t.view.state.doc.toString()).toBe('a![图片](images/paste-1.png)![图片](images/paste-2.png)b'),
      { timeout: 5000 },
    );
    expect(onImagePaste).toHaveBeenCalledTimes(2);
    // Placeholder in, then each swap: one batch apiece.
    expect(t.batches).toHaveLength(4);
  });

  it('a failed store leaves the failure marker and a toast; a removed placeholder gets nothing', async () => {
    const onToast = vi.fn();
    let fail!: (reason: string) => void;
    let succeed!: (rel: string) => void;
    const pending = [
      new Promise<string>((_, reject) => (fail = reject)),
      new Promise<string>((resolve) => (succeed = resolve)),
    ];
    const t = testEditor('', { saveImage: () => pending.shift()!, onToast });
    const first = '![上传中…](uploading-3)';
    paste(t.view, {}, [new File(['x'], 'a.png', { type: 'image/png' })]);
    paste(t.view, {}, [new File(['y'], 'b.png', { type: 'image/png' })]);
    expect(t.view.state.doc.toString()).toBe(first + '![上传中…](uploading-4)');
    t.view.dispatch({ changes: { from: first.length, to: t.view.state.doc.length } });
    await vi.waitFor(() => expect(pending).toHaveLength(0), { timeout: 5000 });
    fail('收编文件失败: 图片超过 16 MB 上限');
    succeed('images/b.png');
    await vi.waitFor(() => expect(onToast).toHaveBeenCalledWith('图片保存失败'), { timeout: 5000 });
    await new Promise((r) => setTimeout(r, 20));
    expect(t.view.state.doc.toString()).toBe('![上传失败]()');
  });

  // The web view hands a pasted screenshot over as a paste with no data.
  it('a paste with no text asks the native clipboard, stores its PNG and links it; text is never asked about', async () => {
    const readClipboardImage = vi.fn<() => Promise<string | null>>();
    const saved: [string, string][] = [];
    const t = testEditor('ab', {
      readClipboardImage,
      saveImage: (data, mime) => (saved.push([data, mime]), Promise.resolve('images/paste-shot.png')),
    });
    select(t.view, 1);
    const texts: Record<string, string>[] = [{ 'text/plain': 'x' }, { 'text/html': '<p>y</p>' }];
    for (const flavours of texts) paste(t.view, flavours);
    expect(readClipboardImage).not.toHaveBeenCalled();
    t.view.dispatch({ changes: { from: 0, to: t.view.state.doc.length, insert: 'ab' }, selection: { anchor: 1 } });

    readClipboardImage.mockResolvedValueOnce('iVBORw==');
    paste(t.view, {});
    await vi.waitFor(() => expect(t.view.state.doc.toString()).toBe('a![图片](images/paste-shot.png)b'), { timeout: 5000 });
    expect(saved).toEqual([['iVBORw==', 'image/png']]);

    readClipboardImage.mockResolvedValueOnce(null);
    paste(t.view, {});
    await vi.waitFor(() => expect(readClipboardImage).toHaveBeenCalledTimes(2), { timeout: 5000 });
    await new Promise((r) => setTimeout(r, 20));
    expect(t.view.state.doc.toString()).toBe('a![图片](images/paste-shot.png)b');
    expect(saved).toHaveLength(1);
  });
});

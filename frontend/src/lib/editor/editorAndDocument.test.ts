// @vitest-environment happy-dom
import { redo, undo } from '@codemirror/commands';
import { describe, expect, it } from 'vitest';
import { createIpcClient } from '../ipc/client.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import { loadDocText } from './documentLoad.ts';
import { insertTable, toggleBold, toggleHeading, toggleOrderedList } from './formatCommands.ts';
import { paste, pressKey, select, testEditor, type } from './testEditor.ts';

const note = '/home/writer/Documents/quillnest/a.md';

// The editor wired to a native side whose answers come back in random order:
// each batch waits for the one before, as the app sends them.
async function openNote(text: string) {
  const mock = new MockNative({ files: { [note]: text }, delay: { min: 0, max: 8 }, seed: 7 });
  const client = createIpcClient(() => mock);
  let pending: Promise<unknown> = Promise.resolve();
  let sent = 0;
  const t = testEditor('', {
    onEdits: (edits) => {
      sent++;
      pending = pending.then(() => client.docEdit(note, edits));
    },
    saveImage: (data, mime) => client.imageSave(data, mime),
  });
  loadDocText(t.view, (await client.docOpen(note)).text);
  const nativeText = async () => {
    await pending;
    return mock.documents.get(note)?.text;
  };
  return { ...t, mock, nativeText, sent: () => sent };
}

describe('the native document follows the editor', () => {
  it('through typing, Markdown keys, formatting, paste, undo and an image', async () => {
    const t = await openNote('# Title\n\n- one\n\n段落 😀 text\n');
    const { view } = t;
    select(view, view.state.doc.line(3).to);
    pressKey(view, 'Enter');
    type(view, 'two');
    select(view, view.state.doc.length);
    type(view, 'more words');
    toggleHeading(view);
    select(view, 14, 17);
    toggleBold(view);
    toggleBold(view);
    toggleBold(view);
    toggleOrderedList(view);
    paste(view, { 'text/html': '<p>from <em>the web</em></p>', 'text/plain': 'from the web' });
    insertTable(view);
    undo(view);
    redo(view);
    undo(view);
    paste(view, {}, [new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], 's.png', { type: 'image/png' })]);
    await expect.poll(() => view.state.doc.toString(), { timeout: 5000 }).toContain('![图片](images/pasted');
    expect(await t.nativeText()).toBe(view.state.doc.toString());
    expect(t.mock.callsOf('doc_edit')).toHaveLength(t.sent());
    expect(t.sent()).toBeGreaterThan(20);
  });
});

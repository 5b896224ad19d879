// Test helpers: the documents and workspace stores against the mock native,
// with an editor stand-in that follows the store's shown document the way
// the real editor pane does and types one character per batch.

import { Text } from '@codemirror/state';
import { flushSync, untrack } from 'svelte';
import { vi } from 'vitest';

import { FrameStore, type Timers } from '../frame/frameStore.svelte.ts';
import { createIpcClient } from '../ipc/client.ts';
import type { Block, Edit, VaultEntry } from '../ipc/commands.ts';
import { createEventSubscriptions } from '../ipc/events.ts';
import { MockNative, type MockOptions } from '../ipc/mock/mockNative.ts';
import { SETTING_DEFAULTS, type Settings } from '../prefs/settings.svelte.ts';
import type { Listing } from '../workspace/listing.ts';
import { createSession } from '../workspace/session.ts';
import type { OutlineStore } from '../workspace/outline.svelte.ts';
import type { EditorCommands, WorkspaceStore } from '../workspace/workspaceStore.svelte.ts';
import { imageBlockInsert } from '../editor/imageBlock.ts';
import { DocumentStore, type EditorLink } from './documentStore.svelte.ts';
import { countCodePoints } from './documentText.ts';
import { rawBlocks } from './rawBlocks.ts';

export const ROOT = '/home/writer/Documents/quillnest';

/** The entries a listing holds, in its order. */
export const entriesOf = (listing: Listing): VaultEntry[] => Array.from({ length: listing.length }, (_, i) => listing.entry(i));

/** One editor view over several documents, as the editor pane keeps them. */
export class FakeEditor implements EditorLink, EditorCommands {
  doc = '';
  private at = 0;
  /** The cursor was placed or the text changed since the last load. */
  private placed = false;
  private shownPath: string | null | undefined = undefined;
  private shownText = '';
  private readonly kept = new Map<string, string>();
  readonly images: string[] = [];

  constructor(private readonly docs: DocumentStore<Block>) {}

  text(): string {
    return this.doc;
  }
  lines(): Iterable<string> {
    return this.doc.split('\n');
  }
  codePoints(): number {
    return countCodePoints(this.doc);
  }
  get cursor(): number {
    return this.at;
  }
  set cursor(at: number) {
    this.at = at;
    this.placed = true;
  }
  load(text: string): void {
    this.doc = text;
    this.at = 0;
    this.placed = false;
  }
  undo(): void {}
  redo(): void {}
  insertImageLink(rel: string): void {
    const { from, to, insert, cursor } = imageBlockInsert(Text.of(this.doc.split('\n')), this.at, `![图片](${rel})`, !this.placed);
    this.replace(from, to, insert);
    this.cursor = cursor;
  }

  /** What the editor pane does when the shown path or text changes. */
  show(path: string | null, text: string): void {
    // The pane reacts to a change of either, never to its own first look at an empty untitled buffer.
    if ((path === this.shownPath || (path === null && this.shownPath === undefined)) && text === this.shownText) {
      this.shownPath = path;
      return;
    }
    this.shownText = text;
    if (path !== this.shownPath) {
      if (this.shownPath != null) this.kept.set(this.shownPath, this.doc);
      this.shownPath = path;
      const kept = path != null ? this.kept.get(path) : undefined;
      if (kept !== undefined) this.doc = kept;
      if (this.doc !== text) this.load(text);
    } else if (this.doc !== text) {
      this.load(text);
    }
  }

  private insert(s: string): void {
    flushSync();
    const at = this.cursor;
    this.doc = this.doc.slice(0, at) + s + this.doc.slice(at);
    this.cursor = at + s.length;
    this.docs.edited([{ start: at, end: at, insert: s }]);
    this.docs.renames.titleLine(this.doc.split('\n', 1)[0]!);
  }

  /** One batch per character, at the cursor. */
  type(text: string): void {
    for (const ch of text) this.insert(ch);
  }

  /** One batch that replaces a range. */
  replace(start: number, end: number, insert: string): void {
    flushSync();
    const edits: Edit[] = [{ start, end, insert }];
    this.doc = this.doc.slice(0, start) + insert + this.doc.slice(end);
    this.cursor = start + insert.length;
    this.docs.edited(edits);
    this.docs.renames.titleLine(this.doc.split('\n', 1)[0]!);
  }
}

const fakeTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms) as unknown as number,
  clearTimeout: (id) => clearTimeout(id),
};

export interface Harness {
  mock: MockNative;
  docs: DocumentStore<Block>;
  workspace: WorkspaceStore;
  outline: OutlineStore;
  frame: FrameStore;
  editor: FakeEditor;
  storage: Map<string, string>;
  /** Lets answers, timers and effects run for `ms` of fake time. */
  wait(ms?: number): Promise<void>;
  /** Lets fake time run until `work` settles; answers its value. */
  until<T>(work: Promise<T>): Promise<T>;
  dispose(): void;
}

/** Call with fake timers on (`vi.useFakeTimers()`). */
export function harness(options: MockOptions & { settings?: Partial<Settings>; stored?: Record<string, string> } = {}): Harness {
  const mock = new MockNative({ root: ROOT, ...options });
  const client = createIpcClient(() => mock);
  const settings: Settings = { ...SETTING_DEFAULTS, treeOpen: true, treeW: 232, outlineW: 170, ...options.settings };
  const frame = new FrameStore(settings, fakeTimers);
  const storage = new Map(Object.entries(options.stored ?? {}));
  let editor: FakeEditor | null = null;
  const session = createSession<Block>({
    client,
    platform: {
      pickDocument: () => mock.dialog.open({}).then((a) => (typeof a === 'string' ? a : null)),
      pickFolder: () => mock.dialog.open({ directory: true }).then((a) => (typeof a === 'string' ? a : null)),
      pickSaveLocation: (name) => mock.dialog.save({ defaultPath: name }).then((a) => (typeof a === 'string' ? a : null)),
      releaseMemory: () => mock.memory.release(),
      closeWindow: () => mock.window.close(),
      destroyWindow: () => mock.window.destroy(),
    },
    frame,
    settings,
    storage: {
      readText: (k) => storage.get(k) ?? null,
      writeText: (k, v) => void storage.set(k, v),
      removeText: (k) => void storage.delete(k),
    },
    timers: fakeTimers,
    blocks: rawBlocks,
    installStyles: () => {},
    editorCommands: () => editor,
  });
  const { docs, workspace } = session;
  docs.root = mock.vault.root;
  editor = new FakeEditor(docs);
  docs.editor = editor;
  const shown = editor;
  const stopEffects = $effect.root(() => {
    $effect(() => {
      const path = docs.path;
      const text = docs.editorText;
      untrack(() => shown.show(path, text));
    });
  });
  const unsubscribe = createEventSubscriptions(() => mock).subscribeNativeEvents(session.events);
  return {
    mock,
    docs,
    workspace,
    outline: session.outline,
    frame,
    editor: shown,
    storage,
    async wait(ms = 2000) {
      await vi.advanceTimersByTimeAsync(ms);
      flushSync();
    },
    async until<T>(work: Promise<T>): Promise<T> {
      let settled = false;
      const done = work.finally(() => (settled = true));
      for (let i = 0; !settled && i < 10_000; i++) await vi.advanceTimersByTimeAsync(5);
      flushSync();
      return done;
    },
    dispose() {
      unsubscribe();
      stopEffects();
      session.dispose();
    },
  };
}

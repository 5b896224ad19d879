// The stores of the documents and the workspace, made and wired to each
// other, to the frame and to the native side once for the page (and once
// per test, against the mock native).

import type { BlockOps, DocumentsHost } from '../documents/documentStore.svelte.ts';
import { DocumentStore } from '../documents/documentStore.svelte.ts';
import type { FrameStore, Timers } from '../frame/frameStore.svelte.ts';
import type { IpcClient } from '../ipc/client.ts';
import type { NativeEventHandlers } from '../ipc/events.ts';
import type { Settings } from '../prefs/settings.svelte.ts';
import { OutlineStore } from './outline.svelte.ts';
import { SidebarStore } from './sidebarStore.svelte.ts';
import {
  LAST_DOCUMENT_KEY,
  WorkspaceStore,
  type EditorCommands,
  type LastDocumentStorage,
  type WorkspacePlatform,
} from './workspaceStore.svelte.ts';

export interface SessionOptions<B> {
  client: IpcClient;
  platform: WorkspacePlatform & Pick<DocumentsHost, 'pickSaveLocation' | 'releaseMemory'>;
  frame: FrameStore;
  settings: Settings;
  storage: LastDocumentStorage & { writeText(key: string, value: string): void };
  timers: Timers;
  blocks: BlockOps<B>;
  /** The code-highlight styles of the first opened document. */
  installStyles: (cssDark: string, cssLight: string) => void;
  editorCommands: () => EditorCommands | null;
}

export function createSession<B>(o: SessionOptions<B>) {
  const { client, frame } = o;
  let workspace!: WorkspaceStore;
  let outline!: OutlineStore;
  const docs = new DocumentStore<B>({
    native: { ...client, docText: (path) => client.call('doc_open', { path }) },
    host: {
      showError: (e) => frame.showError(e),
      clearError: () => frame.clearError(),
      noteEditSent: () => frame.noteEditSent(),
      withOpenProgress: (work) => frame.withOpenProgress(work),
      installStyles: o.installStyles,
      rememberLast: (path) => o.storage.writeText(LAST_DOCUMENT_KEY, path),
      refreshVault: () => void workspace.refreshVault(),
      createNote: () => workspace.createNote(),
      toast: (text) => frame.showToast(text),
      pickSaveLocation: (name) => o.platform.pickSaveLocation(name),
      releaseMemory: () => o.platform.releaseMemory(),
      // A document just shown is in the store's text; the editor still holds the one before.
      textChanged: (how) => (how === 'shown' ? outline.refresh(() => docs.editorText.split('\n')) : outline.edited()),
    },
    blocks: o.blocks,
    timers: o.timers,
  });
  outline = new OutlineStore(() => docs.currentLines(), o.timers);
  workspace = new WorkspaceStore({
    native: client,
    docs: docs as DocumentStore<unknown>,
    frame,
    platform: o.platform,
    storage: o.storage,
    reopenLast: () => o.settings.reopenLast,
    editor: o.editorCommands,
  });
  const sidebar = new SidebarStore(workspace, docs as DocumentStore<unknown>, o.settings);

  const events: NativeEventHandlers = {
    'quillnest://blocks-updated': (update) => docs.blocksUpdated(update),
    'quillnest://menu-action': (id) => workspace.handleMenuAction(id),
    'quillnest://drop-open': (paths) => workspace.dropOpen(paths),
    'quillnest://drop-image': (rels) => void workspace.dropImage(rels),
    'quillnest://import-begin': (names) => frame.importBegan(names),
    'quillnest://import-done': (done) => workspace.importDone(done),
    'quillnest://agent-captured': (paths) => workspace.agentCaptured(paths),
  };

  return {
    docs,
    workspace,
    sidebar,
    outline,
    events,
    dispose() {
      docs.dispose();
      outline.dispose();
    },
  };
}

export type Session<B> = ReturnType<typeof createSession<B>>;

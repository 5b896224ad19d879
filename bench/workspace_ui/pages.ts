// The side bar on a listing of any size, bundled into one script that is
// handed to the web view through WebDriver (never part of the app's assets):
// the app's own stores and components over the in-memory native side, so
// the page can be measured on a listing larger than the native cap.
import { flushSync, mount } from 'svelte';
import { rawBlocks } from '../../frontend/src/lib/documents/rawBlocks.ts';
import { FrameStore, pageTimers } from '../../frontend/src/lib/frame/frameStore.svelte.ts';
import { createIpcClient } from '../../frontend/src/lib/ipc/client.ts';
import { MockNative } from '../../frontend/src/lib/ipc/mock/mockNative.ts';
import { SETTING_DEFAULTS, type Settings } from '../../frontend/src/lib/prefs/settings.svelte.ts';
import { createSession } from '../../frontend/src/lib/workspace/session.ts';
import Sidebar from '../../frontend/src/lib/workspace/Sidebar.svelte';

const ROOT = '/bench/quillnest';
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** Mounts the side bar over `folders` × `perFolder` notes; answers the time to the drawn tree. */
export async function mountSidebar(host: HTMLElement, folders: number, perFolder: number) {
  const files: Record<string, string> = {};
  for (let f = 0; f < folders; f++) {
    for (let n = 0; n < perFolder; n++) files[`${ROOT}/文件夹 ${String(f).padStart(3, '0')}/笔记 ${n}.md`] = '';
  }
  const mock = new MockNative({ root: ROOT, files });
  const client = createIpcClient(() => mock);
  const settings: Settings = { ...SETTING_DEFAULTS, treeOpen: true, treeW: 232, outlineW: 170 };
  const session = createSession({
    client,
    platform: {
      pickDocument: async () => null,
      pickFolder: async () => null,
      closeWindow: async () => null,
      destroyWindow: async () => null,
    },
    frame: new FrameStore(settings),
    settings,
    storage: { readText: () => null, writeText: () => {}, removeText: () => {} },
    timers: pageTimers,
    blocks: rawBlocks,
    installStyles: () => {},
    renderTurn: () => frame(),
    editorCommands: () => null,
  });
  session.docs.root = ROOT;
  const started = performance.now();
  await session.workspace.refreshVault();
  const listed = performance.now();
  const props = sidebarProps();
  mount(Sidebar, { target: host, props });
  flushSync();
  await frame();
  await frame();
  const drawn = performance.now();
  (window as unknown as { __sidebar: unknown }).__sidebar = session.sidebar;
  return { entries: session.workspace.entries.length, listMs: listed - started, drawMs: drawn - listed };

  function sidebarProps() {
    return {
      sidebar: session.sidebar,
      settings,
      get root() {
        return session.docs.root;
      },
      get entries() {
        return session.workspace.entries;
      },
      currentPath: null,
      zen: false,
      headings: [],
      cursorLine: 1,
      searchSignal: 0,
      list: () => client.vaultList(),
      onGoTo: () => {},
      onNewNote: () => {},
      onNewFolder: () => {},
      onToggleSettings: () => {},
      onOpenFile: () => {},
      onExport: () => {},
      onPickWorkspace: () => {},
      onRevealWorkspace: () => {},
      onToast: () => {},
    };
  }
}

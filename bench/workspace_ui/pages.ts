// The side bar of the app over the real native side, bundled into one
// script that is handed to the web view through WebDriver (never part of the
// app's assets): the app's own stores and components, so that a listing and
// the tree drawn from it are timed on the page's clock beside vault_list
// alone through the same bridge; and the note search's own filter, timed in
// the app's page beside its popup.
import { flushSync, mount } from 'svelte';
import { rawBlocks } from '../../frontend/src/lib/documents/rawBlocks.ts';
import { FrameStore, pageTimers } from '../../frontend/src/lib/frame/frameStore.svelte.ts';
import { createIpcClient } from '../../frontend/src/lib/ipc/client.ts';
import { SETTING_DEFAULTS, type Settings } from '../../frontend/src/lib/prefs/settings.svelte.ts';
import { Listing } from '../../frontend/src/lib/workspace/listing.ts';
import { SearchIndex } from '../../frontend/src/lib/workspace/search.ts';
import { createSession } from '../../frontend/src/lib/workspace/session.ts';
import Sidebar from '../../frontend/src/lib/workspace/Sidebar.svelte';

// The frame after the one that drew the change: the change is on screen.
const drawn = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/**
 * The next frame, from its start to its drawing done: the page runs a frame's
 * callbacks, then its style, layout and paint as one task, so a message
 * posted from a callback is handled once the frame is drawn. The frame after
 * it begins only when the engine's clock ticks again, a refresh after the one
 * that drew the change, which is on screen by then: waiting for it timed the
 * clock, not the change.
 */
const drawnFrame = () =>
  new Promise<{ begun: number; drawn: number }>((r) =>
    requestAnimationFrame(() => {
      const begun = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => r({ begun, drawn: performance.now() });
      channel.port2.postMessage(null);
    }),
  );

/** Mounts the side bar over the workspace; answers what each measurement takes, in ms. */
export async function mountSidebar(host: HTMLElement) {
  const client = createIpcClient();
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
  session.docs.root = await client.workspaceGet();
  mount(Sidebar, { target: host, props: sidebarProps() });
  flushSync();
  await drawn();
  return {
    /** vault_list alone through the bridge, answer parsed. */
    async list() {
      const t = performance.now();
      const entries = await client.vaultList();
      return { ms: performance.now() - t, entries: entries.length };
    },
    /**
     * The app's refresh: vault_list, the tree built and drawn; beside it,
     * when the listing is in place with the tree's rows made (the page's
     * updates run before this call goes on), when the frame that draws them
     * begins and when the frame after it begins.
     */
    async refresh() {
      const t = performance.now();
      await session.workspace.refreshVault();
      const listed = performance.now() - t;
      flushSync();
      const { begun, drawn } = await drawnFrame();
      await frame();
      return {
        ms: drawn - t,
        listed,
        toFrame: begun - t,
        next: performance.now() - t,
        rows: host.querySelectorAll('.tree-body .row').length,
      };
    },
  };

  function sidebarProps() {
    return {
      sidebar: session.sidebar,
      settings,
      get root() {
        return session.docs.root;
      },
      get listing() {
        return session.workspace.listing;
      },
      currentPath: null,
      zen: false,
      headings: [],
      cursorLine: 1,
      searchSignal: 0,
      list: () => session.workspace.listVault(),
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

/** The search's filter over a listing of its own, as the popup runs it on a key typed into an empty input. */
export async function searchFilter() {
  const index = new SearchIndex(Listing.of(await createIpcClient().vaultList()));
  return (query: string) => {
    index.results('');
    const t = performance.now();
    const results = index.results(query);
    return { ms: performance.now() - t, results: results.length };
  };
}

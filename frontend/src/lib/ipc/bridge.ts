// The native side injects window.__QUILLNEST__ before any page script runs.
// Only this folder touches it: the client, the event subscriptions, the
// channels and the platform services all take the bridge from here, and
// tests hand in the mock native instead.

/** What a listener receives: the event's name, its listener id and its payload. */
export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
  title?: string;
}

export type WindowTheme = 'light' | 'dark';

/** The page-facing interface of the native bridge. */
export interface NativeBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten>;
  app: { getVersion(): Promise<unknown> };
  /** The clipboard's image as base64 PNG, or null. */
  clipboard: { readImage(): Promise<unknown> };
  /** Asks the page's engine to collect soon: the page just let go of much. */
  memory: { release(): void };
  dialog: { open(options?: OpenDialogOptions): Promise<unknown>; save(options?: OpenDialogOptions): Promise<unknown> };
  window: {
    close(): Promise<unknown>;
    destroy(): Promise<unknown>;
    setTheme(theme: WindowTheme | null): Promise<unknown>;
    startDragging(): Promise<unknown>;
    toggleMaximize(): Promise<unknown>;
    onCloseRequested(handler: (event: BridgeEvent<unknown>) => void): Promise<Unlisten>;
  };
}

declare global {
  interface Window {
    __QUILLNEST__?: NativeBridge;
  }
}

export const MISSING_BRIDGE = 'QuillNest bridge is not available';

const missing = () => Promise.reject(MISSING_BRIDGE);

// Stands in when the page runs without the native side (a plain browser):
// every call rejects with one text instead of throwing a TypeError.
const absentBridge: NativeBridge = {
  invoke: missing,
  listen: missing,
  app: { getVersion: missing },
  clipboard: { readImage: missing },
  memory: { release: () => {} },
  dialog: { open: missing, save: missing },
  window: {
    close: missing,
    destroy: missing,
    setTheme: missing,
    startDragging: missing,
    toggleMaximize: missing,
    onCloseRequested: missing,
  },
};

/** The bridge of this page, looked up at each call (the native side may inject it late in tests). */
export function pageBridge(): NativeBridge {
  return globalThis.window?.__QUILLNEST__ ?? absentBridge;
}

/** Where a module finds its bridge: the page's by default, the mock native in tests. */
export type BridgeSource = () => NativeBridge;

// The native side injects window.__QUILLNEST__ before any page script runs.
// Every call goes through this module, so the ipcClient and tests never
// touch the global themselves.

/** What a listener receives: the event's name, its listener id and its payload. */
export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

/** The page-facing interface of the native bridge. */
export interface NativeBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __QUILLNEST__?: NativeBridge;
  }
}

const MISSING = 'QuillNest bridge is not available';

function nativeBridge(): NativeBridge | undefined {
  return globalThis.window?.__QUILLNEST__;
}

/** Sends one command; resolves with its JSON answer, rejects with the native error text. */
export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(MISSING);
  return bridge.invoke(cmd, args);
}

/** Subscribes to a native event; resolves to the function that ends the subscription. */
export function listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(MISSING);
  return bridge.listen(event, handler);
}

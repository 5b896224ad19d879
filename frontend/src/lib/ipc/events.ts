// Subscriptions to the native events: one helper per event, each resolving
// to its unsubscribe operation, and `subscribeNativeEvents` for the seven
// at once with one synchronous teardown.

import { pageBridge, type BridgeSource, type Unlisten } from './bridge.ts';
import type { NativeEventName, NativeEvents } from './commands.ts';

export type NativeEventHandlers = { [K in NativeEventName]: (payload: NativeEvents[K]) => void };

export function createEventSubscriptions(bridge: BridgeSource = pageBridge) {
  function subscribe<K extends NativeEventName>(name: K, handler: (payload: NativeEvents[K]) => void): Promise<Unlisten> {
    return bridge().listen<NativeEvents[K]>(name, (e) => handler(e.payload));
  }

  type Helper<K extends NativeEventName> = (handler: (payload: NativeEvents[K]) => void) => Promise<Unlisten>;
  const helper =
    <K extends NativeEventName>(name: K): Helper<K> =>
    (handler) =>
      subscribe(name, handler);

  /**
   * Subscribes every handler. The returned teardown ends them all, also
   * those whose subscription resolves only after it was called; a failed
   * subscription is reported to `onError` and leaves the others working.
   */
  function subscribeNativeEvents(handlers: NativeEventHandlers, onError: (e: unknown) => void = () => {}): Unlisten {
    let torn = false;
    const ends: Unlisten[] = [];
    for (const name of Object.keys(handlers) as NativeEventName[]) {
      subscribe(name, handlers[name] as (payload: unknown) => void).then(
        (end) => (torn ? end() : ends.push(end)),
        onError,
      );
    }
    return () => {
      torn = true;
      for (const end of ends.splice(0)) end();
    };
  }

  return {
    onBlocksUpdated: helper('quillnest://blocks-updated'),
    onMenuAction: helper('quillnest://menu-action'),
    onDropOpen: helper('quillnest://drop-open'),
    onDropImage: helper('quillnest://drop-image'),
    onImportBegin: helper('quillnest://import-begin'),
    onImportDone: helper('quillnest://import-done'),
    onAgentCaptured: helper('quillnest://agent-captured'),
    subscribeNativeEvents,
  };
}

export const nativeEvents = createEventSubscriptions();

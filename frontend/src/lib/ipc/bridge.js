// The native side injects window.__QUILLNEST__ before any page script runs.
// Every call goes through this module, so the ipcClient and tests never
// touch the global themselves.

const MISSING = 'QuillNest bridge is not available';

function nativeBridge() {
  return globalThis.window?.__QUILLNEST__;
}

/**
 * Sends one command; resolves with its JSON answer, rejects with the
 * native error text.
 * @param {string} cmd
 * @param {Record<string, unknown>} [args]
 * @returns {Promise<any>}
 */
export function invoke(cmd, args = {}) {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(MISSING);
  return bridge.invoke(cmd, args);
}

/**
 * Subscribes to a native event; resolves to the function that ends the
 * subscription.
 * @param {string} event
 * @param {(payload: any) => void} handler
 * @returns {Promise<() => void>}
 */
export function listen(event, handler) {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(MISSING);
  return bridge.listen(event, handler);
}

// The page side of the IPC bridge, injected before the page's own scripts in
// the main window's top frame. Commands go to the native side as messages
// whose replies settle the promise; events arrive through _emit.
(() => {
  if (window.__QUILLNEST__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillnest;
  if (!handler) return;

  const listeners = new Map(); // event name -> Map(id -> callback)
  let nextListenerId = 1;

  function invoke(cmd, args = {}) {
    let body;
    try {
      body = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return handler.postMessage(body).then((reply) => {
      // "1" + JSON answer, or "0" + error text.
      const text = String(reply);
      if (text.charAt(0) === '1') return JSON.parse(text.slice(1));
      throw text.slice(1);
    });
  }

  async function listen(event, callback) {
    const id = nextListenerId++;
    await invoke('plugin:event|listen', { event, handler: id });
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, callback);
    return () => unlisten(event, id);
  }

  function unlisten(event, id) {
    const byId = listeners.get(event);
    if (!byId || !byId.delete(id)) return Promise.resolve();
    if (byId.size === 0) listeners.delete(event);
    return invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
  }

  function _emit(event, payload) {
    const byId = listeners.get(event);
    if (!byId) return;
    for (const [id, callback] of [...byId]) {
      try {
        callback({ event, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  // The window's close request: listeners may finish their work, then destroy
  // the window themselves; without listeners the native side just closes it.
  async function onCloseRequested(callback) {
    return listen('window://close-requested', (e) => callback(e));
  }

  // The built-in commands the front-end uses, by name.
  const app = Object.freeze({ getVersion: () => invoke('plugin:app|version') });
  const dialog = Object.freeze({
    open: (options = {}) => invoke('plugin:dialog|open', options),
    save: (options = {}) => invoke('plugin:dialog|save', options),
    message: (message, options = {}) => invoke('plugin:dialog|message', { ...options, message: String(message) }),
  });
  const appWindow = Object.freeze({
    close: () => invoke('plugin:window|close'),
    destroy: () => invoke('plugin:window|destroy'),
    setTheme: (theme) => invoke('plugin:window|set_theme', { value: theme ?? null }),
    startDragging: () => invoke('plugin:window|start_dragging'),
    toggleMaximize: () => invoke('plugin:window|internal_toggle_maximize'),
    onCloseRequested,
  });

  Object.defineProperty(window, '__QUILLNEST__', {
    value: Object.freeze({ invoke, listen, unlisten, onCloseRequested, app, dialog, window: appWindow, _emit }),
    writable: false,
    configurable: false,
  });
})();

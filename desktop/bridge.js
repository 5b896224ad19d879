// The page side of the IPC bridge, injected before the page's own scripts in
// the main window's top frame. Calls go to the native side as messages; every
// answer and event comes back as data through _deliver, in the order the
// native side sent them: a string each (a long one with its long strings set
// apart), parsed here once.
(() => {
  if (window.__QUILLNEST__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillnest;
  if (!handler) return;

  const listeners = new Map(); // event name -> Map(id -> callback)
  let nextListenerId = 1;
  const pending = new Map(); // call id -> { resolve, reject }
  // Call ids start at a random point, so an answer meant for an earlier page
  // of this view cannot settle a call of this one.
  let nextCallId = Math.floor(Math.random() * 2 ** 40) + 1;
  const errorText = (e) => String(e && e.message ? e.message : e);
  // A call this long is written by the page extension into memory shared with
  // the native side, and its message says only where it lies: WebKit's own
  // road copies a long message many times over. Shorter calls are quicker in
  // the message itself. The extension's function is taken away from the
  // page's own scripts.
  const STAGE_FROM = 1 << 16;
  const stage = typeof window.__quillnestStage === 'function' ? window.__quillnestStage : null;
  delete window.__quillnestStage;
  // The extension's request for a collection soon, taken away the same way.
  const collect = typeof window.__quillnestCollect === 'function' ? window.__quillnestCollect : () => {};
  delete window.__quillnestCollect;

  function invoke(cmd, args = {}) {
    let body;
    try {
      body = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    const id = nextCallId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      try {
        const staged = stage && body.length >= STAGE_FROM ? stage(body) : null;
        handler.postMessage(id + ' ' + (staged ?? body));
      } catch (e) {
        pending.delete(id);
        reject(errorText(e));
      }
    });
  }

  // A long text comes with its long strings set apart, unescaped, in
  // `segments`, strings of their own; in the JSON each stands as the string
  // "\u0000{segment},{offset},{length}" (the native side's
  // json/page_form.hpp). They become substrings of their segments, which the
  // engine makes without copying; only the rest is parsed.
  function parseDelivered(text, segments) {
    if (!segments) return JSON.parse(text);
    const root = [JSON.parse(text)];
    const pending = [root];
    while (pending.length) {
      const node = pending.pop();
      const keys = Array.isArray(node) ? null : Object.keys(node);
      const count = keys ? keys.length : node.length;
      for (let i = 0; i < count; i++) {
        const key = keys ? keys[i] : i;
        const value = node[key];
        if (typeof value === 'string') {
          if (value.charCodeAt(0) !== 0) continue;
          const first = value.indexOf(',');
          const second = value.indexOf(',', first + 1);
          const at = +value.slice(first + 1, second);
          const piece = segments[+value.slice(1, first)].slice(at, at + +value.slice(second + 1));
          // A key "__proto__" is the object's own, as JSON.parse made it.
          if (key === '__proto__') {
            Object.defineProperty(node, key, { value: piece, writable: true, enumerable: true, configurable: true });
          } else {
            node[key] = piece;
          }
        } else if (value !== null && typeof value === 'object') {
          pending.push(value);
        }
      }
    }
    return root[0];
  }

  // Each delivery is handled in a task of its own: a call's continuations
  // (its microtasks) then run before the next delivery's listeners, so the
  // page sees answers and events in the order they were sent. An event that
  // finds nothing waiting goes to its listeners at once, in the call that
  // brought it (a task of its own would wait behind the frame the page is
  // about to draw); what comes after it waits behind a fence task, by whose
  // end the listeners' microtasks have run.
  const deliveries = [];
  const FENCE = null;
  let fenced = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const delivery = deliveries.shift();
    if (delivery === FENCE) {
      fenced = false;
      return;
    }
    const [kind, key, text, segments] = delivery;
    if (kind === 'e') return emit(key, parseDelivered(text, segments));
    const call = pending.get(key);
    if (!call) return;
    pending.delete(key);
    if (kind === 'r') {
      let value;
      try {
        value = parseDelivered(text, segments);
      } catch (e) {
        return call.reject(errorText(e));
      }
      call.resolve(value);
    } else {
      call.reject(text);
    }
  };

  // Called by the native side: kind 'e' (key: event name, text: JSON payload),
  // 'r' (key: call id, text: JSON answer) or 'j' (key: call id, text: error);
  // `segments`: those of a spliced text, else null.
  function _deliver(kind, key, text, segments) {
    if (kind === 'e' && !fenced && deliveries.length === 0) {
      fenced = true;
      deliveries.push(FENCE);
      channel.port2.postMessage(null);
      return emit(key, parseDelivered(text, segments));
    }
    deliveries.push([kind, key, text, segments]);
    channel.port2.postMessage(null);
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

  // Every listener gets the one parsed payload.
  function emit(event, payload) {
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

  // The native side's marker behind the key events still on their way to
  // the page (F24 with Ctrl, Shift and Alt, which no keyboard sends): every
  // key typed before it has been handled once it arrives here, first of all
  // listeners. The work held behind those keys (a menu click, the window's
  // close) may then go.
  window.addEventListener(
    'keydown',
    (e) => {
      // The web view names no key for it: its key code is F24's.
      if (e.keyCode !== 135 || !e.ctrlKey || !e.shiftKey || !e.altKey) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      invoke('plugin:event|emit', { event: 'window://input-seen', payload: null }).catch(() => {});
    },
    true,
  );

  // The built-in commands the front-end uses, by name.
  const app = Object.freeze({ getVersion: () => invoke('plugin:app|version') });
  const dialog = Object.freeze({
    open: (options = {}) => invoke('plugin:dialog|open', options),
    save: (options = {}) => invoke('plugin:dialog|save', options),
    message: (message, options = {}) => invoke('plugin:dialog|message', { ...options, message: String(message) }),
  });
  const clipboard = Object.freeze({ readImage: () => invoke('plugin:clipboard|read_image') });
  // After the page let go of much (a closed tab), so that the engine need not wait for new allocation to find it.
  const memory = Object.freeze({ release: () => void collect() });
  const appWindow = Object.freeze({
    close: () => invoke('plugin:window|close'),
    destroy: () => invoke('plugin:window|destroy'),
    setTheme: (theme) => invoke('plugin:window|set_theme', { value: theme ?? null }),
    startDragging: () => invoke('plugin:window|start_dragging'),
    toggleMaximize: () => invoke('plugin:window|internal_toggle_maximize'),
    onCloseRequested,
  });

  Object.defineProperty(window, '__QUILLNEST__', {
    value: Object.freeze({ invoke, listen, unlisten, onCloseRequested, app, clipboard, dialog, memory, window: appWindow, _deliver }),
    writable: false,
    configurable: false,
  });
})();

// Native dialogs for the page's alert and confirm, run in every page after
// the bridge and before the page's own scripts.
//
// Both go through the one granted dialog command, plugin:dialog|message:
//   {message}                      a message with a single OK button;
//   {message, buttons: "OkCancel"} a question, answered "Ok" or "Cancel".
// alert does not wait for the dialog. confirm cannot block a page, so it
// becomes asynchronous and resolves to the choice: callers await it.
(() => {
  const bridge = window.__QUILLNEST__;
  if (!bridge) return; // a page without the bridge keeps the browser's own dialogs

  const text = (args) => (args.length === 0 ? '' : String(args[0]));
  const show = (message, extra) => bridge.invoke('plugin:dialog|message', { message, ...extra });

  window.alert = function alert(...args) {
    show(text(args)).catch((e) => console.error(e));
  };

  window.confirm = async function confirm(...args) {
    return (await show(text(args), { buttons: 'OkCancel' })) === 'Ok';
  };
})();

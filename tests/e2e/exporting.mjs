// Exports from the popover of the real window, and the exported files opened
// in a fresh web view that has nothing but them.
import { execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { invoke } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const look = process.env.QUILLNEST_EXPORT_LOOK;

export const menu = (b, action) => invoke(b, 'plugin:event|emit', { event: 'quillnest://menu-action', payload: action });

const toast = (b) => b.execute(() => document.querySelector('.toast')?.textContent ?? '');

/** Exports the open note in `form` ("网页", "幻灯片"; null keeps the last one) and answers the file the toast names. */
export async function exportFromPopover(b, form) {
  const before = await toast(b);
  await menu(b, 'export');
  const popover = b.$('.export.popover');
  await popover.waitForExist({ timeout: 3000 });
  if (form) await popover.$(`button*=${form}`).click();
  await popover.$('button.primary').click();
  let text = '';
  await b.waitUntil(
    async () => {
      text = await toast(b);
      return text.startsWith('已导出') && text !== before;
    },
    { timeout: 20000, interval: 50, timeoutMsg: `no toast after exporting the ${form}` },
  );
  return text.slice(text.indexOf('：') + 1, text.indexOf(' · '));
}

/**
 * Opens files in one fresh view: `pages` holds, for each, the file, its
 * snapshot (or "-") and what `script` must read from it ("" checks nothing).
 * Answers null when every check passed (or there is no viewer), else its output.
 */
export async function viewExported(display, script, pages) {
  if (!look) return null;
  try {
    // On a session bus of its own, like the program's, so nothing outlives the
    // run; the time allowed covers every page failing its checks.
    const bus = ['--config-file', path.join(here, '..', 'session-bus.conf'), '--', look, script, ...pages.flat()];
    await promisify(execFile)('dbus-run-session', bus, { env: { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' }, timeout: 300000 });
    return null;
  } catch (e) {
    return `${e.stdout ?? ''}${e.stderr ?? ''}`;
  }
}

// The window framework's services besides the commands: the version, the
// file dialogs and the window itself.

import { pageBridge, type BridgeSource, type Unlisten, type WindowTheme } from './bridge.ts';

/** A dialog answer as a path, or null when the user cancelled. */
function pathOrNull(answer: unknown): string | null {
  if (typeof answer === 'string' && answer !== '') return answer;
  if (Array.isArray(answer) && typeof answer[0] === 'string') return answer[0];
  return null;
}

export function createPlatform(bridge: BridgeSource = pageBridge) {
  return {
    appVersion: async (): Promise<string> => String(await bridge().app.getVersion()),

    /** The clipboard's image as base64 PNG, or null when it holds none. */
    clipboardImage: async (): Promise<string | null> => {
      const answer = await bridge().clipboard.readImage();
      return typeof answer === 'string' && answer !== '' ? answer : null;
    },

    /** A Markdown or text file to open, or null. */
    pickDocument: async (): Promise<string | null> =>
      pathOrNull(
        await bridge().dialog.open({
          multiple: false,
          filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }],
        }),
      ),

    /** Where to write a note whose own folder is gone: a file path, or null. */
    pickSaveLocation: async (name: string): Promise<string | null> =>
      pathOrNull(
        await bridge().dialog.save({
          title: '笔记所在的文件夹已不存在，选择保存位置',
          defaultPath: name,
          filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }],
        }),
      ),

    /** A folder, or null; the dialog starts beside `start` (in its parent, with it selected). */
    pickFolder: async (start = ''): Promise<string | null> =>
      pathOrNull(await bridge().dialog.open({ directory: true, multiple: false, ...(start ? { defaultPath: start } : {}) })),

    /** Failures are ignored: the page's own scheme does not depend on the frame's. */
    setWindowTheme: (theme: WindowTheme): void => {
      bridge()
        .window.setTheme(theme)
        .catch(() => {});
    },
    startDragging: (): void => {
      bridge()
        .window.startDragging()
        .catch(() => {});
    },
    toggleMaximize: (): void => {
      bridge()
        .window.toggleMaximize()
        .catch(() => {});
    },
    /** After a tab closed: what it held is found without waiting for the page to allocate again. */
    releaseMemory: (): void => bridge().memory.release(),
    closeWindow: (): Promise<unknown> => bridge().window.close(),
    destroyWindow: (): Promise<unknown> => bridge().window.destroy(),
    onCloseRequested: (handler: () => void): Promise<Unlisten> => bridge().window.onCloseRequested(() => handler()),
  };
}

export type Platform = ReturnType<typeof createPlatform>;

export const platform = createPlatform();

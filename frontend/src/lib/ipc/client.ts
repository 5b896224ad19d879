// The front-end's only door to the native commands: one thin wrapper per
// command, its name and argument keys fixed. An absent optional argument
// is sent as null, never left out. Rejections carry the native text
// unchanged; `errorText` turns one into what the user sees.

import { pageBridge, type BridgeSource } from './bridge.ts';
import { createChannels } from './channel.ts';
import type {
  AiRequestArgs,
  ByokConfig,
  CommandAnswer,
  CommandArgs,
  CommandName,
  Edit,
  ExportBlock,
  OpenPayload,
} from './commands.ts';

/**
 * A rejection as the user sees it: a native text unchanged (the string
 * conversion), a front-end error by its message alone.
 */
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

export interface ExportRequest {
  path: string;
  styleId: string;
  pageCss: string;
  styleName: string;
  blocks: ExportBlock[];
  /** Empty text: the workspace's own export folder. */
  dir: string;
  /** Empty text: the web page; "swiss-deck": the slide deck. */
  theme: string;
}

export function createIpcClient(bridge: BridgeSource = pageBridge) {
  const channels = createChannels(bridge);

  function call<K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandAnswer<K>> {
    return bridge().invoke(name, args as Record<string, unknown>) as Promise<CommandAnswer<K>>;
  }

  // One native request per path at a time; callers that overlap share it.
  const openingDocs = new Map<string, Promise<OpenPayload>>();

  function docOpen(path: string): Promise<OpenPayload> {
    const pending = openingDocs.get(path);
    if (pending) return pending;
    const request = call('doc_open', { path });
    openingDocs.set(path, request);
    const forget = () => {
      if (openingDocs.get(path) === request) openingDocs.delete(path);
    };
    request.then(forget, forget);
    return request;
  }

  // Workspace-relative image path → data URL, for the page's lifetime.
  // Only successful answers are kept, so a failed read is asked again.
  const imageDataCache = new Map<string, string>();
  const readingImages = new Map<string, Promise<string>>();

  function readImage(rel: string): Promise<string> {
    const cached = imageDataCache.get(rel);
    if (cached !== undefined) return Promise.resolve(cached);
    let pending = readingImages.get(rel);
    if (!pending) {
      pending = call('image_read', { rel }).then(
        (url) => {
          imageDataCache.set(rel, url);
          readingImages.delete(rel);
          return url;
        },
        (e: unknown) => {
          readingImages.delete(rel);
          throw e;
        },
      );
      readingImages.set(rel, pending);
    }
    return pending;
  }

  return {
    call,
    imageDataCache: imageDataCache as ReadonlyMap<string, string>,
    readImage,

    docOpen,
    docEdit: (path: string, edits: Edit[]) => call('doc_edit', { path, edits }),
    docSave: (path: string) => call('doc_save', { path }),
    docClose: (path: string) => call('doc_close', { path }),
    docSaveBeside: (path: string) => call('doc_save_beside', { path }),
    docSaveTo: (path: string, dest: string) => call('doc_save_to', { path, dest }),

    vaultList: () => call('vault_list', {}),
    welcomeSeed: () => call('welcome_seed', {}),
    noteCreate: (name: string | null = null) => call('note_create', { name }),
    // Without a name the native side picks the default folder name.
    folderCreate: (name: string | null = null) => call('folder_create', { name }),
    noteDelete: (path: string) => call('note_delete', { path }),
    folderDelete: (path: string) => call('folder_delete', { path }),
    noteAdopt: (path: string) => call('note_adopt', { path }),
    noteRename: (path: string, name: string) => call('note_rename', { path, name }),
    noteMove: (path: string, dest: string) => call('note_move', { path, dest }),
    folderMove: (path: string, dest: string) => call('folder_move', { path, dest }),
    workspaceGet: () => call('workspace_get', {}),
    workspaceSet: (path: string) => call('workspace_set', { path }),
    workspaceReveal: (path: string) => call('workspace_reveal', { path }),
    attachmentOpen: (path: string) => call('attachment_open', { path }),
    imageSave: (data: string, mime: string) => call('image_save', { data, mime }),
    docExport: (r: ExportRequest) =>
      call('doc_export', {
        path: r.path,
        styleId: r.styleId,
        pageCss: r.pageCss,
        styleName: r.styleName,
        blocks: r.blocks,
        dir: r.dir === '' ? null : r.dir,
        theme: r.theme === '' ? null : r.theme,
      }),

    agentStatus: () => call('agent_status', {}),
    agentSetEnabled: (enabled: boolean) => call('agent_set_enabled', { enabled }),
    agentImportHistory: () => call('agent_import_history', {}),

    byokConfigSave: (cfg: ByokConfig, keepStoredKey = false) => call('byok_config_save', { cfg, keepStoredKey }),
    byokConfigLoad: () => call('byok_config_load', {}),
    aiCapabilities: () => call('ai_capabilities', {}),
    byokPreview: (r: AiRequestArgs) =>
      call('byok_preview', { action: r.action, selection: r.selection, context: r.context, custom: r.custom }),
    byokVerify: () => call('byok_verify', {}),
    /** Each answer piece reaches `onToken` before the promise settles. */
    byokComplete: (r: AiRequestArgs, onToken: (piece: string) => void) =>
      channels.withChannel(onToken, (channel) =>
        call('byok_complete', {
          action: r.action,
          selection: r.selection,
          context: r.context,
          custom: r.custom,
          onToken: channel,
        }),
      ),
    byokCancel: () => call('byok_cancel', {}),

    checkUpdate: () => call('check_update', {}),
    openExternal: (raw: string) => call('open_external', { raw }),
    reportEvent: (event: string, version: string) => call('report_event', { event, version }),
    /** Whether the native close event may be sent at exit. */
    setUsageStats: (enabled: boolean) => call('set_usage_stats', { enabled }),
  };
}

export type IpcClient = ReturnType<typeof createIpcClient>;

/** The page's client. */
export const ipcClient: IpcClient = createIpcClient();

// Every IPC command the front-end sends, with its arguments and answer, and
// every native event with its payload. The client and the mock native are
// both typed by this one table.

import type { ChannelArg } from './channel.ts';

/** One edit of a batch: UTF-16 offsets of the text before the batch. */
export interface Edit {
  start: number;
  end: number;
  insert: string;
}

/** One top-level Markdown block; `html` is null when this update left it as shown. */
export interface Block {
  id: number;
  start: number;
  end: number;
  line: number;
  html: string | null;
}

export interface OpenPayload {
  path: string;
  text: string;
  blocks: Block[];
  cssDark: string;
  cssLight: string;
}

export interface EditAnswer {
  full: boolean;
  dirty: number[];
}

export type EntryKind = 'note' | 'attachment' | 'dir';

/** One row of the workspace listing; `rel` always uses "/". */
export interface VaultEntry {
  path: string;
  rel: string;
  kind: EntryKind;
}

export interface ExportBlock {
  html: string;
}

export interface ExportResult {
  path: string;
  bytes: number;
  warnings: string[];
}

export interface AgentSource {
  key: string;
  name: string;
  ready: boolean;
  files: number;
}

export interface AgentStatus {
  enabled: boolean;
  ready: boolean;
  pending: number;
  sources: AgentSource[];
}

export type AiProvider = 'anthropic' | 'openai' | 'openrouter' | 'openai_compat' | 'local';

/** The AI provider settings; `customEndpoint` is sent along but not stored natively. */
export interface ByokConfig {
  provider: string;
  apiKey: string;
  model: string;
  localBaseUrl: string;
  enabled: boolean;
  sendPreview: boolean;
  customEndpoint?: string;
}

/** A loaded record; a stored key that could not be unprotected is marked (and answered empty). */
export interface LoadedByokConfig extends ByokConfig {
  apiKeyUnreadable?: boolean;
}

export interface UpdateInfo {
  version: string;
  url: string | null;
  notes: string | null;
  pubDate: string | null;
}

export type AiActionId = 'polish' | 'continue' | 'summarize' | 'translate' | 'outline' | 'brainstorm';

export interface AiRequestArgs {
  action: AiActionId;
  selection: string;
  context: string;
  custom: string;
}

/** The answer of `doc_save_beside`: the copy, and the folder made again for it or null. */
export interface SavedBeside {
  path: string;
  remade: string | null;
}

type None = Record<string, never>;

/** Command name → its argument object (optional keys present as null) and its answer. */
export interface Commands {
  doc_open: { args: { path: string }; answer: OpenPayload };
  doc_edit: { args: { path: string; edits: Edit[] }; answer: EditAnswer };
  /** The outermost folder of the note made again, when another program had removed it; else null. */
  doc_save: { args: { path: string }; answer: string | null };
  doc_close: { args: { path: string }; answer: null };
  doc_save_beside: { args: { path: string }; answer: SavedBeside };
  /** Answers the file written, which the document now stands for. */
  doc_save_to: { args: { path: string; dest: string }; answer: string };
  vault_list: { args: None; answer: VaultEntry[] };
  welcome_seed: { args: None; answer: string | null };
  note_create: { args: { name: string | null }; answer: string };
  folder_create: { args: { name: string | null }; answer: string };
  note_delete: { args: { path: string }; answer: null };
  folder_delete: { args: { path: string }; answer: null };
  note_adopt: { args: { path: string }; answer: string };
  note_rename: { args: { path: string; name: string }; answer: string };
  note_move: { args: { path: string; dest: string }; answer: string };
  folder_move: { args: { path: string; dest: string }; answer: string };
  workspace_get: { args: None; answer: string };
  workspace_set: { args: { path: string }; answer: string };
  workspace_reveal: { args: { path: string }; answer: null };
  attachment_open: { args: { path: string }; answer: null };
  image_save: { args: { data: string; mime: string }; answer: string };
  image_read: { args: { rel: string }; answer: string };
  doc_export: {
    args: {
      path: string;
      styleId: string;
      pageCss: string;
      styleName: string;
      blocks: ExportBlock[];
      dir: string | null;
      theme: string | null;
    };
    answer: ExportResult;
  };
  agent_status: { args: None; answer: AgentStatus };
  agent_set_enabled: { args: { enabled: boolean }; answer: AgentStatus };
  agent_import_history: { args: None; answer: string[] };
  /** `keepStoredKey`: an empty key leaves the stored one as it is. */
  byok_config_save: { args: { cfg: ByokConfig; keepStoredKey?: boolean }; answer: null };
  byok_config_load: { args: None; answer: LoadedByokConfig | null };
  ai_capabilities: { args: None; answer: boolean };
  byok_preview: { args: AiRequestArgs; answer: string };
  byok_verify: { args: None; answer: null };
  byok_complete: { args: AiRequestArgs & { onToken: ChannelArg }; answer: null };
  byok_cancel: { args: None; answer: null };
  check_update: { args: None; answer: UpdateInfo | null };
  open_external: { args: { raw: string }; answer: null };
  report_event: { args: { event: string; version: string }; answer: null };
  set_usage_stats: { args: { enabled: boolean }; answer: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandAnswer<K extends CommandName> = Commands[K]['answer'];

/**
 * The payload of `quillnest://blocks-updated`: the stretch of the block list
 * that an edit replaced. Applied to the list before the edit it gives the
 * whole new list (`spliceBlocks`).
 */
export interface BlocksUpdated {
  path: string;
  full: boolean;
  /** Index, in the list before the edit, of the first replaced block. */
  from: number;
  /** Index, in the list before the edit, just past the last replaced block. */
  to: number;
  /** The blocks in the stretch's place; `html` null for a block that was not rendered again. */
  blocks: Block[];
  /** Added to `start` and `end` of every block after the stretch. */
  shift: number;
  /** Added to `line` of every block after the stretch. */
  lineShift: number;
}

/** The payload of `quillnest://import-done`. */
export interface ImportDone {
  opened: string[];
  archived: string[];
  failed: string[];
}

/** The ids of the native menu's items, as `quillnest://menu-action` carries them. */
export type MenuActionId =
  | 'new'
  | 'open'
  | 'save'
  | 'export'
  | 'close-tab'
  | 'undo'
  | 'redo'
  | 'search'
  | 'cycle-view'
  | 'zen'
  | 'theme'
  | 'focus'
  | 'quit';

/** Event name → payload. A menu action may carry an id this build does not know. */
export interface NativeEvents {
  'quillnest://blocks-updated': BlocksUpdated;
  'quillnest://menu-action': string;
  'quillnest://drop-open': string[];
  'quillnest://drop-image': string[];
  'quillnest://import-begin': string[];
  'quillnest://import-done': ImportDone;
  'quillnest://agent-captured': string[];
}

export type NativeEventName = keyof NativeEvents;

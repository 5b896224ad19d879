// An in-memory native side for tests: it speaks the bridge's page-facing
// interface, carries out the commands' semantics on a vault and documents
// of its own, records every call, and can delay answers at random so that
// they arrive in another order than they were sent. As on the native side,
// the document commands run one after another in the order they were sent.

import type { BridgeEvent, NativeBridge, OpenDialogOptions, Unlisten, WindowTheme } from '../bridge.ts';
import { sameKeyDestination } from '../../ai/keyDestination.ts';
import { CHANNEL_EVENT, type ChannelArg } from '../channel.ts';
import type {
  AgentStatus,
  ByokConfig,
  CommandAnswer,
  CommandName,
  Edit,
  ExportBlock,
  NativeEventName,
  NativeEvents,
  UpdateInfo,
} from '../commands.ts';
import { EditError, MockDocument } from './documents.ts';
import { baseName, MockVault, VaultFailure } from './vault.ts';

/** Served one after another, in the order sent. */
const DOCUMENT_COMMANDS = new Set(['doc_open', 'doc_edit', 'doc_save', 'doc_close']);

export interface MockCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface MockOptions {
  /** Workspace root; the default is a Documents folder below a home. */
  root?: string;
  /** Files to start with: absolute path → text. */
  files?: Record<string, string>;
  /** Each command runs after a random delay in [min, max] ms, so answers may overtake each other (a document command waits for the one before). */
  delay?: { min: number; max: number };
  /** Seed of the delays. */
  seed?: number;
  /** Commands the mock answers with the bridge's "not found" text. */
  missing?: readonly string[];
  version?: string;
}

// Small, seedable and good enough to shuffle answers.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type Args = Record<string, unknown>;

/** The native refusal of a key that cannot be protected (the system's reason follows in brackets). */
export const KEYRING_MISSING = '无法保护 API Key：系统密钥环（Secret Service）不可用，设置未保存';
type Handler = (args: Args) => unknown;

export class MockNative implements NativeBridge {
  readonly vault: MockVault;
  readonly documents = new Map<string, MockDocument>();
  readonly calls: MockCall[] = [];
  /** Outside links opened, themes set on the window, other window operations. */
  readonly opened: string[] = [];
  readonly themes: WindowTheme[] = [];
  readonly windowOps: string[] = [];
  readonly reported: { event: string; version: string }[] = [];
  /** Answers of the next file dialogs, in order; none left means cancelled. */
  readonly dialogAnswers: (string | null)[] = [];
  readonly dialogRequests: OpenDialogOptions[] = [];
  destroyed = false;
  agent: AgentStatus = {
    enabled: false,
    ready: true,
    pending: 0,
    sources: [{ key: 'claude', name: 'Claude Code', ready: true, files: 0 }],
  };
  /** The notes the next history import answers; it empties the list. */
  agentHistory: string[] = [];
  byok: ByokConfig | null = null;
  /** Without a keyring a stored key reads as unreadable and a new one is not stored. */
  keyring = true;
  update: UpdateInfo | null = null;
  /** What the page last told of its statistics switch. */
  usageStats = false;

  private readonly listeners = new Map<string, Map<number, (e: BridgeEvent<unknown>) => void>>();
  private nextListener = 1;
  private readonly failures = new Map<string, string[]>();
  private readonly missing: Set<string>;
  private readonly rand: () => number;
  private welcomed = false;
  private readonly options: MockOptions;
  /** Settles when the document command sent last has run. */
  private documentTurn: Promise<unknown> = Promise.resolve();

  constructor(options: MockOptions = {}) {
    this.options = options;
    this.vault = new MockVault(options.root ?? '/home/writer/Documents/quillnest');
    for (const [path, text] of Object.entries(options.files ?? {})) this.vault.write(path, text);
    this.missing = new Set(options.missing ?? []);
    this.rand = random(options.seed ?? 1);
  }

  /** The next call of `cmd` rejects with `text` (queued: one text per call). */
  failNext(cmd: CommandName, text: string): void {
    this.failures.set(cmd, [...(this.failures.get(cmd) ?? []), text]);
  }

  callsOf(cmd: CommandName): Args[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  /** Delivers an event to the page's listeners, as the native side does. */
  emit<K extends NativeEventName>(event: K, payload: NativeEvents[K]): void;
  emit(event: string, payload: unknown): void;
  emit(event: string, payload: unknown): void {
    for (const [id, callback] of [...(this.listeners.get(event) ?? [])]) callback({ event, id, payload });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  invoke(cmd: string, args: Args = {}): Promise<unknown> {
    this.calls.push({ cmd, args: structuredClone(args) });
    const run = (): unknown => {
      const queued = this.failures.get(cmd);
      if (queued?.length) throw queued.shift();
      const handler = (this.handlers as Record<string, Handler | undefined>)[cmd];
      if (!handler || this.missing.has(cmd)) throw `Command ${cmd} not found`;
      return handler(args);
    };
    const { delay } = this.options;
    const later = (): Promise<unknown> => {
      if (!delay) return Promise.resolve().then(run);
      const ms = delay.min + this.rand() * (delay.max - delay.min);
      return new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(run());
          } catch (e) {
            reject(e);
          }
        }, ms);
      });
    };
    if (!DOCUMENT_COMMANDS.has(cmd)) return later();
    const turn = this.documentTurn.then(later);
    this.documentTurn = turn.catch(() => {});
    return turn;
  }

  listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten> {
    const id = this.nextListener++;
    if (!this.listeners.has(event)) this.listeners.set(event, new Map());
    this.listeners.get(event)!.set(id, handler as (e: BridgeEvent<unknown>) => void);
    return Promise.resolve(() => void this.listeners.get(event)?.delete(id));
  }

  readonly app = { getVersion: () => Promise.resolve(this.options.version ?? '0.3.9') };

  /** What the clipboard holds as an image (base64 PNG), or null. */
  clipboardImage: string | null = null;

  readonly clipboard = { readImage: (): Promise<unknown> => Promise.resolve(this.clipboardImage) };

  /** Times the page asked its engine to collect. */
  releases = 0;

  readonly memory = { release: (): void => void this.releases++ };

  readonly dialog = {
    open: (options: OpenDialogOptions = {}): Promise<unknown> => {
      this.dialogRequests.push(options);
      return Promise.resolve(this.dialogAnswers.shift() ?? null);
    },
    save: (options: OpenDialogOptions = {}): Promise<unknown> => this.dialog.open(options),
  };

  readonly window = {
    close: (): Promise<unknown> => {
      this.windowOps.push('close');
      if (this.listenerCount('window://close-requested') === 0) this.destroyed = true;
      else this.emit('window://close-requested', null);
      return Promise.resolve(null);
    },
    destroy: (): Promise<unknown> => {
      this.windowOps.push('destroy');
      this.destroyed = true;
      return Promise.resolve(null);
    },
    setTheme: (theme: WindowTheme | null): Promise<unknown> => {
      if (theme) this.themes.push(theme);
      return Promise.resolve(null);
    },
    startDragging: (): Promise<unknown> => {
      this.windowOps.push('start_dragging');
      return Promise.resolve(null);
    },
    toggleMaximize: (): Promise<unknown> => {
      this.windowOps.push('toggle_maximize');
      return Promise.resolve(null);
    },
    onCloseRequested: (handler: (e: BridgeEvent<unknown>) => void): Promise<Unlisten> =>
      this.listen('window://close-requested', handler),
  };

  // ---- commands ----

  private document(path: string): MockDocument {
    const doc = this.documents.get(path);
    if (!doc) throw '文档不在打开列表中';
    return doc;
  }

  private vaultCall<T>(work: () => T): T {
    try {
      return work();
    } catch (e) {
      throw e instanceof VaultFailure || e instanceof EditError ? e.message : e;
    }
  }

  /** The document open under `from` now stands for the file `to`, as written. */
  private moveDocument(from: string, to: string): void {
    const doc = this.document(from);
    this.documents.delete(from);
    doc.path = to;
    doc.onDisk = doc.text;
    this.documents.set(to, doc);
  }

  /** Open documents follow a rename or a move of their file or folder. */
  private rekey(from: string, to: string): void {
    for (const [path, doc] of [...this.documents]) {
      if (path === from || path.startsWith(from + '/')) {
        this.documents.delete(path);
        doc.path = to + path.slice(from.length);
        this.documents.set(doc.path, doc);
      }
    }
  }

  private readonly handlers: Record<CommandName, Handler> = {
    doc_open: (a) => {
      const path = str(a, 'doc_open', 'path');
      let doc = this.documents.get(path);
      if (!doc) {
        doc = new MockDocument(path, this.vaultCall(() => this.vault.read(path)));
        this.documents.set(path, doc);
      }
      return answer<'doc_open'>({
        path: doc.path,
        text: doc.text,
        blocks: doc.allBlocks(),
        cssDark: '.tok-keyword{color:#ff7ab2}',
        cssLight: '.tok-keyword{color:#9b2393}',
      });
    },
    doc_edit: (a) => {
      const path = str(a, 'doc_edit', 'path');
      const edits = req(a, 'doc_edit', 'edits') as Edit[];
      const doc = this.document(path);
      const { answer: result, update } = this.vaultCall(() => doc.edit(edits));
      this.emit('quillnest://blocks-updated', { path, full: result.full, ...update });
      return result;
    },
    doc_save: (a) => {
      const doc = this.document(str(a, 'doc_save', 'path'));
      if (this.vault.exists(doc.path) && this.vault.read(doc.path) !== doc.onDisk) throw '文件已在外部修改';
      const remade = this.vaultCall(() => this.vault.remakeFolderOf(doc.path));
      this.vault.write(doc.path, doc.text);
      doc.onDisk = doc.text;
      return remade;
    },
    doc_save_beside: (a) => {
      const path = str(a, 'doc_save_beside', 'path');
      const doc = this.document(path);
      const remade = this.vaultCall(() => this.vault.remakeFolderOf(doc.path));
      const copy = this.vault.writeBeside(doc.path, doc.text);
      this.moveDocument(path, copy);
      return answer<'doc_save_beside'>({ path: copy, remade });
    },
    doc_save_to: (a) => {
      const path = str(a, 'doc_save_to', 'path');
      const dest = str(a, 'doc_save_to', 'dest');
      const doc = this.document(path);
      const other = this.documents.get(dest);
      if (other && other !== doc) throw '文件读取失败: File exists (os error 17)';
      this.vault.write(dest, doc.text);
      this.moveDocument(path, dest);
      return dest;
    },
    doc_close: (a) => {
      this.documents.delete(str(a, 'doc_close', 'path'));
      return null;
    },
    vault_list: () => this.vault.list(),
    welcome_seed: () => {
      if (this.welcomed) return null;
      this.welcomed = true;
      const path = `${this.vault.root}/你好，写作者.md`;
      if (!this.vault.exists(path)) this.vault.write(path, '# 你好，写作者\n\n欢迎使用 QuillNest。\n');
      return path;
    },
    note_create: (a) => this.vault.createNote(optStr(a, 'note_create', 'name')),
    folder_create: (a) => this.vault.createFolder(optStr(a, 'folder_create', 'name')),
    note_delete: (a) => {
      this.vaultCall(() => this.vault.remove(str(a, 'note_delete', 'path'), false));
      return null;
    },
    folder_delete: (a) => {
      this.vaultCall(() => this.vault.remove(str(a, 'folder_delete', 'path'), true));
      return null;
    },
    note_adopt: (a) => {
      const path = str(a, 'note_adopt', 'path');
      return this.vaultCall(() => this.vault.adopt(path, this.documents.get(path)?.text ?? this.vault.read(path)));
    },
    note_rename: (a) => {
      const path = str(a, 'note_rename', 'path');
      const to = this.vaultCall(() => this.vault.rename(path, str(a, 'note_rename', 'name')));
      this.rekey(path, to);
      return to;
    },
    note_move: (a) => this.moveCall('note_move', a),
    folder_move: (a) => this.moveCall('folder_move', a),
    workspace_get: () => this.vault.root,
    workspace_set: (a) => {
      const path = str(a, 'workspace_set', 'path');
      this.vault.root = path;
      return path;
    },
    workspace_reveal: (a) => {
      str(a, 'workspace_reveal', 'path');
      return null;
    },
    attachment_open: (a) => {
      const path = str(a, 'attachment_open', 'path');
      if (!this.vault.exists(path)) throw `打开附件失败: 文件不存在: ${path}`;
      this.opened.push(path);
      return null;
    },
    image_save: (a) =>
      this.vaultCall(() => this.vault.saveImage(str(a, 'image_save', 'data'), str(a, 'image_save', 'mime'))),
    image_read: (a) => this.vaultCall(() => this.vault.readImage(str(a, 'image_read', 'rel'))),
    doc_export: (a) => {
      const path = str(a, 'doc_export', 'path');
      for (const key of ['styleId', 'pageCss', 'styleName']) str(a, 'doc_export', key);
      const blocks = req(a, 'doc_export', 'blocks') as ExportBlock[];
      const dir = optStr(a, 'doc_export', 'dir') ?? `${this.vault.root}/exports`;
      optStr(a, 'doc_export', 'theme');
      const html = blocks.map((b) => b.html).join('\n');
      const out = `${dir}/${baseName(path).replace(/\.(md|markdown)$/i, '')}.html`;
      this.vault.write(out, html);
      return answer<'doc_export'>({ path: out, bytes: new TextEncoder().encode(html).length, warnings: [] });
    },
    agent_status: () => this.agent,
    agent_set_enabled: (a) => {
      this.agent = { ...this.agent, enabled: req(a, 'agent_set_enabled', 'enabled') === true };
      return this.agent;
    },
    agent_import_history: () => {
      this.agent = { ...this.agent, pending: 0 };
      return this.agentHistory.splice(0);
    },
    byok_config_save: (a) => {
      const { customEndpoint: _dropped, ...cfg } = req(a, 'byok_config_save', 'cfg') as ByokConfig;
      // A stored key stays only with its own provider and endpoint.
      const storedKey = this.byok && sameKeyDestination(this.byok, cfg) ? this.byok.apiKey : '';
      const keep = a['keepStoredKey'] === true && cfg.apiKey === '';
      const unprotectable = !keep && cfg.apiKey !== '' && !this.keyring;
      this.byok = keep || unprotectable ? { ...cfg, apiKey: storedKey } : cfg;
      if (unprotectable) throw KEYRING_MISSING;
      return null;
    },
    byok_config_load: () =>
      this.byok && !this.keyring && this.byok.apiKey !== ''
        ? { ...this.byok, apiKey: '', apiKeyUnreadable: true }
        : this.byok,
    ai_capabilities: () => !this.missing.has('byok_complete'),
    byok_preview: (a) => str(a, 'byok_preview', 'context'),
    byok_verify: () => null,
    byok_complete: (a) => {
      const { channel } = req(a, 'byok_complete', 'onToken') as ChannelArg;
      for (const piece of ['【', str(a, 'byok_complete', 'selection'), '】']) {
        this.emit(CHANNEL_EVENT, { channel, message: piece });
      }
      return null;
    },
    byok_cancel: () => null,
    check_update: () => this.update,
    open_external: (a) => {
      this.opened.push(str(a, 'open_external', 'raw'));
      return null;
    },
    report_event: (a) => {
      this.reported.push({ event: str(a, 'report_event', 'event'), version: str(a, 'report_event', 'version') });
      return null;
    },
    set_usage_stats: (a) => {
      this.usageStats = req(a, 'set_usage_stats', 'enabled') === true;
      return null;
    },
  };

  private moveCall(cmd: 'note_move' | 'folder_move', a: Args): string {
    const path = str(a, cmd, 'path');
    const to = this.vaultCall(() => this.vault.move(path, str(a, cmd, 'dest')));
    this.rekey(path, to);
    return to;
  }
}

const answer = <K extends CommandName>(value: CommandAnswer<K>) => value;

// Argument reading with the bridge's own texts.
function req(args: Args, cmd: string, key: string): unknown {
  if (args[key] === undefined || args[key] === null) {
    throw `invalid args \`${key}\` for command \`${cmd}\`: command ${cmd} missing required key ${key}`;
  }
  return args[key];
}

function str(args: Args, cmd: string, key: string): string {
  const value = req(args, cmd, key);
  if (typeof value !== 'string') {
    throw `invalid args \`${key}\` for command \`${cmd}\`: invalid type: ${typeof value}, expected a string`;
  }
  return value;
}

function optStr(args: Args, cmd: string, key: string): string | null {
  return args[key] === undefined || args[key] === null ? null : str(args, cmd, key);
}

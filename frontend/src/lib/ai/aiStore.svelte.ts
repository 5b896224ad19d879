// The AI assist's one page-wide state: the provider settings (kept natively
// in byok.json), their verification, the passage taken from the editor, the
// running request with its streamed draft, and writing an accepted draft
// back into the editor.

import type { EditorView } from '@codemirror/view';
import { untrack } from 'svelte';

import { errorText, type IpcClient } from '../ipc/client.ts';
import type { AiActionId, ByokConfig, LoadedByokConfig } from '../ipc/commands.ts';
import type { PrefStorage } from '../prefs/storage.ts';
import {
  actionOf,
  codePoints,
  DEFAULT_LOCAL_BASE_URL,
  withinExpansion,
  type AiPreview,
  type AiRequest,
} from './aiActions.ts';
import { DemoAiBackend, NativeAiBackend, unavailableBackend, type AiBackend } from './backends.ts';
import { sameKeyDestination } from './keyDestination.ts';

export type VerifyState = 'idle' | 'checking' | 'ok' | 'fail';

/** Older settings the page once kept itself, the key in clear. */
export const LEGACY_CFG_KEY = 'quillnest-ai-cfg';
export const CANCELLED = '已取消';
export const EXPANSION_ERROR = 'AI 返回异常（膨胀超过 3 倍），已拒绝自动应用';
export const DOC_CHANGED_ERROR = 'AI 生成期间文档已变更，请重新选择后重试';
export const SELECTION_CHANGED_ERROR = 'AI 生成期间选区内容已变更，请重新选择后重试';
export const READ_ONLY_ERROR = '文档只读，结果未能应用（已保留）';
/** Typing in a settings field saves once the typing pauses. */
export const PERSIST_DELAY_MS = 400;

export interface AiTimers {
  setTimeout(fn: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

const pageTimers: AiTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms) as unknown as number,
  clearTimeout: (id) => clearTimeout(id),
};

export interface AiStoreOptions {
  ipc: IpcClient;
  storage: PrefStorage;
  timers?: AiTimers;
  demo?: AiBackend;
  native?: AiBackend;
}

interface Range {
  from: number;
  to: number;
}

type Legacy = Partial<{ provider: string; key: string; model: string; localBaseUrl: string; enabled: unknown; sendPreview: unknown }>;

export class AiAssistStore {
  enabled = $state(false);
  provider = $state('anthropic');
  keyDraft = $state('');
  model = $state('');
  localBaseUrl = $state(DEFAULT_LOCAL_BASE_URL);
  customEndpoint = $state('');
  sendPreview = $state(true);
  nativeBackendAvailable = $state(false);
  verifyState = $state<VerifyState>('idle');
  verifyMsg = $state('');
  verifySig = $state('');
  action = $state<AiActionId>('polish');
  context = $state('');
  range = $state<Range | null>(null);
  docPath = $state<string | null>(null);
  preview = $state<AiPreview | null>(null);
  streaming = $state(false);
  draft = $state('');
  error = $state<string | null>(null);
  lastApplied = $state<string | null>(null);
  /** The stored settings have been read: from now on changes are saved. */
  loaded = $state(false);
  /** The stored key could not be read; it stays stored until a new one is typed. */
  keyUnreadable = $state(false);
  /** Why the last save was refused; none once one succeeds. */
  saveError = $state<string | null>(null);

  #panelOpen = $state(false);
  #panelMade = $state(false);
  #selection = $state('');
  #custom = $state('');

  private frozenRange: Range | null = null;
  private frozenSelection = '';
  private frozenDocPath: string | null = null;
  private cancelled = false;
  private view: EditorView | null = null;
  private verifySeq = 0;
  /** Where the stored key that could not be read belongs. */
  private unreadableKeyFor: Pick<ByokConfig, 'provider' | 'localBaseUrl'> = { provider: '', localBaseUrl: '' };

  private readonly ipc: IpcClient;
  private readonly storage: PrefStorage;
  private readonly timers: AiTimers;
  private readonly demo: AiBackend;
  private readonly native: AiBackend;
  private persistTimer: number | null = null;
  private lastSave: Promise<void> = Promise.resolve();
  private savedRecord = '';

  constructor(options: AiStoreOptions) {
    this.ipc = options.ipc;
    this.storage = options.storage;
    this.timers = options.timers ?? pageTimers;
    this.demo = options.demo ?? new DemoAiBackend();
    this.native = options.native ?? new NativeAiBackend(options.ipc);
  }

  // ---- derived ----

  get credSig(): string {
    return `${this.provider}|${this.keyDraft.trim()}|${this.model.trim()}|${this.customEndpoint.trim()}`;
  }

  /** Only settings that were saved count: the native side verifies and sends what byok.json holds. */
  get verified(): boolean {
    return this.verifyState === 'ok' && this.verifySig === this.credSig && this.saveError === null;
  }

  get panelOpen(): boolean {
    return this.#panelOpen;
  }
  /** Closing the panel first cancels a running request (a running verification goes on). */
  set panelOpen(open: boolean) {
    if (!open) this.cancelStream();
    this.#panelOpen = open;
    if (open) this.#panelMade = true;
  }

  /** The panel has been opened once: until then it is not made, so a start lays out none of it. */
  get panelMade(): boolean {
    return this.#panelMade;
  }

  // An edited passage or topic makes a shown preview stale.
  get selection(): string {
    return this.#selection;
  }
  set selection(text: string) {
    this.#selection = text;
    this.preview = null;
  }
  get custom(): string {
    return this.#custom;
  }
  set custom(text: string) {
    this.#custom = text;
    this.preview = null;
  }

  // ---- settings ----

  /** The record byok_config_save stores (plus `customEndpoint`, which it drops). */
  record(): ByokConfig {
    return {
      provider: this.provider,
      apiKey: this.keyDraft,
      model: this.model,
      localBaseUrl: this.provider === 'openai_compat' ? this.customEndpoint.trim() : this.localBaseUrl,
      customEndpoint: this.customEndpoint,
      enabled: this.enabled,
      sendPreview: this.sendPreview,
    };
  }

  private apply(r: Partial<LoadedByokConfig>): void {
    this.keyUnreadable = r.apiKeyUnreadable === true;
    this.unreadableKeyFor = { provider: r.provider ?? '', localBaseUrl: r.localBaseUrl ?? '' };
    this.provider = r.provider || 'anthropic';
    this.keyDraft = r.apiKey || '';
    this.model = r.model || '';
    this.localBaseUrl = r.localBaseUrl || DEFAULT_LOCAL_BASE_URL;
    this.customEndpoint = r.customEndpoint || r.localBaseUrl || '';
    this.enabled = Boolean(r.enabled);
    this.sendPreview = r.sendPreview === undefined ? true : Boolean(r.sendPreview);
  }

  /** The settings the page once kept in its own storage, if they still read as a record. */
  private legacyRecord(): ByokConfig | null {
    const text = this.storage.readText(LEGACY_CFG_KEY);
    if (text === null) return null;
    let j: unknown;
    try {
      j = JSON.parse(text);
    } catch {
      return null;
    }
    if (typeof j !== 'object' || j === null || Array.isArray(j)) return null;
    const legacy = j as Legacy;
    return {
      provider: legacy.provider || 'anthropic',
      apiKey: legacy.key || '',
      model: legacy.model || '',
      localBaseUrl: legacy.localBaseUrl || DEFAULT_LOCAL_BASE_URL,
      enabled: Boolean(legacy.enabled),
      sendPreview: legacy.sendPreview === undefined ? true : Boolean(legacy.sendPreview),
    };
  }

  /** Reads the stored settings once, when the page loads. */
  async init(): Promise<void> {
    let keyToStore = false;
    try {
      let r: Partial<LoadedByokConfig> | null = await this.ipc.byokConfigLoad();
      const legacy = this.legacyRecord();
      if (r && legacy?.apiKey && !r.apiKey && !r.apiKeyUnreadable) {
        // The move kept all but the key (it could not be protected then): the older copy still holds it.
        r = { ...r, apiKey: legacy.apiKey };
        keyToStore = true;
      } else if (r) {
        // The native record is what counts: an older copy with the key in clear goes.
        this.storage.removeText(LEGACY_CFG_KEY);
      } else if (legacy) {
        r = legacy;
        const saved = await this.ipc.byokConfigSave(legacy).then(
          () => true,
          (e: unknown) => {
            this.saveError = errorText(e);
            return false;
          },
        );
        if (saved) this.storage.removeText(LEGACY_CFG_KEY);
      }
      if (r) this.apply(r);
    } catch {
      // the defaults stay
    }
    try {
      this.nativeBackendAvailable = (await this.ipc.aiCapabilities()) === true;
    } catch {
      this.nativeBackendAvailable = false;
    }
    this.savedRecord = JSON.stringify(this.record());
    this.loaded = true;
    if (keyToStore) void this.persist();
  }

  /**
   * Saves the settings now. A refusal is kept in `saveError` for the settings
   * to show (the native side then kept what it could: all but a key it could
   * not protect). An unreadable stored key is kept while the field is empty
   * and the provider and endpoint are still its own.
   */
  persist(): Promise<void> {
    if (this.persistTimer !== null) this.timers.clearTimeout(this.persistTimer);
    this.persistTimer = null;
    const cfg = this.record();
    // Kept for the provider and endpoint it was saved with only: with another one it goes.
    const keepStoredKey = this.keyUnreadable && cfg.apiKey === '' && sameKeyDestination(this.unreadableKeyFor, cfg);
    this.savedRecord = JSON.stringify(cfg);
    const previous = this.lastSave;
    this.lastSave = previous
      .then(() => this.ipc.byokConfigSave(cfg, keepStoredKey))
      .then(
        () => {
          this.saveError = null;
          if (!keepStoredKey) this.keyUnreadable = false;
        },
        (e: unknown) => {
          this.saveError = errorText(e);
        },
      );
    return this.lastSave;
  }

  /** Saves once the settings stop changing for a moment. */
  schedulePersist(): void {
    if (this.persistTimer !== null) this.timers.clearTimeout(this.persistTimer);
    this.persistTimer = this.timers.setTimeout(() => void this.persist(), PERSIST_DELAY_MS);
  }

  /**
   * The native side reads byok.json: `save` goes first, and when it was
   * refused nothing goes to the provider with settings other than those shown.
   */
  private async saved(save: Promise<void>): Promise<void> {
    await save;
    if (this.saveError !== null) throw this.saveError;
  }

  /** A pending save, or the last one. */
  private settleSaves(): Promise<void> {
    return this.saved(this.persistTimer !== null ? this.persist() : this.lastSave);
  }

  /**
   * From `init`'s end on, every change of a stored setting is saved (after
   * the pause). Returns the cleanup.
   */
  watchSettings(): () => void {
    return $effect.root(() => {
      $effect(() => {
        if (!this.loaded) return;
        const now = JSON.stringify(this.record());
        untrack(() => {
          if (now !== this.savedRecord) this.schedulePersist();
        });
      });
    });
  }

  backendFor(): AiBackend {
    if (this.provider === 'local' || this.keyDraft.trim() !== '')
      return this.nativeBackendAvailable ? this.native : unavailableBackend;
    return this.demo;
  }

  async verify(): Promise<void> {
    const sig = this.credSig;
    const seq = ++this.verifySeq;
    const before = { state: this.verifyState, msg: this.verifyMsg };
    this.verifyState = 'checking';
    this.verifyMsg = '';
    try {
      await this.saved(this.persist());
      await this.backendFor().verify();
      if (seq !== this.verifySeq) return;
      this.verifySig = sig;
      this.verifyState = 'ok';
    } catch (e) {
      if (seq !== this.verifySeq) return;
      const text = errorText(e);
      if (text === CANCELLED) {
        this.verifyState = before.state === 'checking' ? 'idle' : before.state;
        this.verifyMsg = before.msg;
      } else {
        this.verifyState = 'fail';
        this.verifyMsg = text;
      }
    }
  }

  // ---- the passage and the request ----

  setView(view: EditorView | null | undefined): void {
    this.view = view ?? null;
  }

  captureSelection(text: string, from: number, to: number, path: string | null): void {
    this.cancelStream();
    this.selection = text;
    this.range = { from, to };
    this.docPath = path;
  }

  /**
   * The note in the editor is now `path`: a passage taken from another note
   * is no longer there to work on, so the panel closes (a running request
   * is cancelled) and the passage and what came of it go.
   */
  documentShown(path: string | null): void {
    if (path === this.docPath) return;
    this.panelOpen = false;
    this.selection = '';
    this.range = null;
    this.docPath = null;
    this.draft = '';
    this.error = null;
    this.preview = null;
  }

  /** Picks an action; what was shown for the last one goes. */
  chooseAction(id: AiActionId): void {
    this.action = id;
    this.preview = null;
    this.draft = '';
    this.error = null;
  }

  toRequest(): AiRequest {
    return { action: this.action, selection: this.selection, context: this.context, custom: this.custom };
  }

  async requestPreview(): Promise<void> {
    if (!this.sendPreview) {
      this.preview = null;
      return;
    }
    try {
      this.preview = await this.backendFor().preview(this.toRequest());
    } catch (e) {
      this.error = errorText(e);
    }
  }

  /** The send button: with the send preview on, a first click shows what will be sent and the next one sends. */
  async sendOrPreview(): Promise<void> {
    if (this.sendPreview && this.preview === null) {
      await this.requestPreview();
      return;
    }
    await this.send();
  }

  async send(): Promise<void> {
    if (this.streaming) return;
    this.frozenRange = this.range ? { ...this.range } : null;
    this.frozenSelection = this.selection;
    this.frozenDocPath = this.docPath;
    this.cancelled = false;
    this.streaming = true;
    this.draft = '';
    this.error = null;
    this.preview = null;
    this.lastApplied = null;
    const request = this.toRequest();
    const backend = this.backendFor();
    try {
      if (backend === this.native) await this.settleSaves();
      for await (const piece of backend.send(request)) {
        if (this.cancelled) break;
        this.draft += piece;
      }
      // The guard is against a model running away; the demo's answers are fixed texts.
      const guarded = backend !== this.demo;
      if (!this.cancelled && guarded && !withinExpansion(codePoints(request.selection), this.draft, request.action))
        this.error = EXPANSION_ERROR;
    } catch (e) {
      if (!this.cancelled) this.error = errorText(e);
    } finally {
      if (this.cancelled) this.draft = '';
      this.streaming = false;
      this.cancelled = false;
    }
  }

  /**
   * Writes the draft into the editor as one change, in place of the passage
   * it was made from, unless that passage changed meanwhile. A refusal keeps
   * the panel open, so its reason is seen.
   */
  accept(): void {
    if (this.error) return;
    const text = this.draft;
    const target = this.acceptTarget(text);
    // A read-only note takes nothing: the draft stays to be copied or applied elsewhere.
    if (target?.view.state.readOnly) {
      this.error = READ_ONLY_ERROR;
      return;
    }
    this.draft = '';
    this.selection = '';
    if (!target) {
      this.panelOpen = false;
      return;
    }
    const { view, range, expected } = target;
    const length = view.state.doc.length;
    if (range.from > length || range.to > length) {
      this.error = DOC_CHANGED_ERROR;
      return;
    }
    if (view.state.sliceDoc(range.from, range.to) !== expected) {
      this.error = SELECTION_CHANGED_ERROR;
      return;
    }
    const insert = view.state.toText(text);
    view.dispatch({
      changes: { from: range.from, to: range.to, insert },
      selection: { anchor: range.from + insert.length },
      userEvent: 'input.ai',
      scrollIntoView: true,
    });
    this.lastApplied = text;
    this.frozenRange = null;
    this.frozenSelection = '';
    this.frozenDocPath = null;
    this.panelOpen = false;
  }

  /** Where an accepted draft goes, and the text that must still stand there. */
  private acceptTarget(text: string): { view: EditorView; range: Range; expected: string } | null {
    const view = this.view;
    if (!text || !view) return null;
    if (this.frozenRange && this.frozenDocPath !== null)
      return { view, range: this.frozenRange, expected: this.frozenSelection };
    // A topic's draft with no passage taken goes to the cursor.
    if (!this.frozenRange && !actionOf(this.action).needsSelection) {
      const head = view.state.selection.main.head;
      return { view, range: { from: head, to: head }, expected: '' };
    }
    return null;
  }

  reject(): void {
    this.draft = '';
    this.error = null;
  }

  /**
   * Ends a streaming request. A verification is left to end by its own
   * result: closing the panel or selecting text does not answer it.
   */
  cancelStream(): void {
    if (!this.streaming) return;
    this.cancelled = true;
    this.draft = '';
    if (this.nativeBackendAvailable) this.native.cancel?.();
  }
}

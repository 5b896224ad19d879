// @vitest-environment happy-dom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { setSwitches } from '../editor/switches.ts';
import { testEditor } from '../editor/testEditor.ts';
import { createIpcClient } from '../ipc/client.ts';
import { KEYRING_MISSING, MockNative } from '../ipc/mock/mockNative.ts';
import { createPrefStorage } from '../prefs/storage.ts';
import { MemoryStorage } from '../prefs/memoryStorage.ts';
import type { AiPreview, AiRequest } from './aiActions.ts';
import {
  AiAssistStore,
  DOC_CHANGED_ERROR,
  EXPANSION_ERROR,
  LEGACY_CFG_KEY,
  PERSIST_DELAY_MS,
  READ_ONLY_ERROR,
  SELECTION_CHANGED_ERROR,
} from './aiStore.svelte.ts';
import { DemoAiBackend, NO_NATIVE_PATH, type AiBackend } from './backends.ts';
import {
  confirmAssist,
  KEY_UNREADABLE,
  PRIVACY_OK_KEY,
  storageNotices,
  toggleAssist,
  verifyRowShown,
  verifyStatus,
} from './aiSettings.ts';

/** A backend whose answer the test hands out piece by piece. */
class ScriptedBackend implements AiBackend {
  readonly sent: AiRequest[] = [];
  cancels = 0;
  private pieces: string[] = [];
  private wake: (() => void) | null = null;
  private ended = false;
  private failure: unknown = null;

  push(...pieces: string[]) {
    this.pieces.push(...pieces);
    this.wake?.();
  }
  /** Ready for the next request. */
  reset() {
    this.ended = false;
    this.failure = null;
  }
  end(failure: unknown = null) {
    this.ended = true;
    this.failure = failure;
    this.wake?.();
  }
  preview(request: AiRequest): Promise<AiPreview> {
    return Promise.resolve({ selection: request.selection, context: '', contextChars: 0, total: 1, onlySelection: true });
  }
  verify(): Promise<void> {
    return Promise.resolve();
  }
  async *send(request: AiRequest) {
    this.sent.push(request);
    for (;;) {
      if (this.pieces.length) {
        yield this.pieces.shift()!;
        continue;
      }
      if (this.ended) {
        if (this.failure) throw this.failure;
        return;
      }
      await new Promise<void>((resolve) => (this.wake = resolve));
    }
  }
  cancel() {
    this.cancels++;
    this.end();
  }
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const note = '/home/writer/Documents/quillnest/a.md';

function setup(
  options: { byok?: MockNative['byok']; storage?: Record<string, string>; missing?: string[]; keyring?: boolean } = {},
) {
  const mock = new MockNative({ missing: options.missing ?? [] });
  mock.byok = options.byok ?? null;
  mock.keyring = options.keyring ?? true;
  const storage = new MemoryStorage(options.storage);
  const native = new ScriptedBackend();
  const store = new AiAssistStore({
    ipc: createIpcClient(() => mock),
    storage: createPrefStorage(() => storage),
    native,
    demo: new DemoAiBackend(0),
  });
  return { mock, storage, native, store };
}

const stored = {
  provider: 'openai_compat',
  apiKey: ' sk-1 ',
  model: 'flash',
  localBaseUrl: 'https://api.example.com',
  enabled: true,
  sendPreview: false,
};

afterEach(() => vi.useRealTimers());

describe('loading and saving the settings', () => {
  it('shows the native record and drops an older copy of the key kept in the page', async () => {
    const { store, storage } = setup({ byok: stored, storage: { [LEGACY_CFG_KEY]: '{"key":"sk-old"}' } });
    await store.init();
    expect([store.provider, store.keyDraft, store.model, store.customEndpoint, store.enabled, store.sendPreview]).toEqual([
      'openai_compat',
      ' sk-1 ',
      'flash',
      'https://api.example.com',
      true,
      false,
    ]);
    expect(store.nativeBackendAvailable).toBe(true);
    expect(storage.items.has(LEGACY_CFG_KEY)).toBe(false);
  });

  it('moves the legacy record into the native file once, an empty key staying empty', async () => {
    const legacy = JSON.stringify({ provider: 'local', model: 'qwen', enabled: 1 });
    const { store, storage, mock } = setup({ storage: { [LEGACY_CFG_KEY]: legacy } });
    await store.init();
    expect(mock.byok).toEqual({
      provider: 'local',
      apiKey: '',
      model: 'qwen',
      localBaseUrl: 'http://127.0.0.1:11434',
      enabled: true,
      sendPreview: true,
    });
    expect(storage.items.has(LEGACY_CFG_KEY)).toBe(false);
    expect([store.provider, store.keyDraft, store.model, store.enabled]).toEqual(['local', '', 'qwen', true]);

    const broken = setup({ storage: { [LEGACY_CFG_KEY]: '{broken' } });
    await broken.store.init();
    expect(broken.mock.callsOf('byok_config_save')).toEqual([]);
    expect(broken.storage.items.get(LEGACY_CFG_KEY)).toBe('{broken');
    expect(broken.store.provider).toBe('anthropic');
  });

  it('saves only after the stored settings are read, once typing pauses', async () => {
    vi.useFakeTimers();
    const { store, mock } = setup({ byok: stored });
    const stop = store.watchSettings();
    store.keyDraft = 'typed before load';
    flushSync();
    const loading = store.init();
    await vi.runAllTimersAsync();
    await loading;
    flushSync();
    expect(mock.callsOf('byok_config_save')).toEqual([]);
    expect(store.keyDraft).toBe(' sk-1 ');

    for (const key of ['s', 'sk', 'sk-', 'sk-2']) {
      store.keyDraft = key;
      flushSync();
      await vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS / 4);
    }
    expect(mock.callsOf('byok_config_save')).toEqual([]);
    await vi.advanceTimersByTimeAsync(PERSIST_DELAY_MS);
    const saves = mock.callsOf('byok_config_save');
    expect(saves).toHaveLength(1);
    // The one URL field carries the custom endpoint while it is chosen.
    expect(saves[0]!.cfg).toEqual({ ...stored, apiKey: 'sk-2', customEndpoint: 'https://api.example.com' });
    stop();
  });
});

describe('settings the native side could not keep whole', () => {
  const refused = KEYRING_MISSING;

  it('keeps a stored key it could not read until a new one is typed, and says so', async () => {
    const { store, mock } = setup({ byok: { ...stored, provider: 'openai', apiKey: 'sk-old' }, keyring: false });
    await store.init();
    expect([store.keyUnreadable, store.keyDraft]).toEqual([true, '']);
    expect(storageNotices(store)).toEqual([KEY_UNREADABLE]);
    store.model = 'gpt-4o';
    await store.persist();
    expect(mock.byok).toMatchObject({ model: 'gpt-4o', apiKey: 'sk-old' });
    expect(mock.callsOf('byok_config_save').at(-1)!.keepStoredKey).toBe(true);
    expect(storageNotices(store)).toEqual([KEY_UNREADABLE]);

    mock.keyring = true;
    store.keyDraft = 'sk-new';
    await store.persist();
    expect(mock.byok).toMatchObject({ model: 'gpt-4o', apiKey: 'sk-new' });
    expect(store.keyUnreadable).toBe(false);
    // Emptied now, the field is the user's: the key goes.
    store.keyDraft = '';
    await store.persist();
    expect(mock.byok?.apiKey).toBe('');
    expect(storageNotices(store)).toEqual([]);
  });

  it('keeps an unreadable or unprotectable stored key only for the provider and endpoint it was saved with', async () => {
    // A switch to another provider with no key typed: the stored one is not asked to stay, and goes.
    const switched = setup({ byok: { ...stored, provider: 'openai', apiKey: 'sk-old' }, keyring: false });
    await switched.store.init();
    switched.store.provider = 'anthropic';
    await switched.store.persist();
    expect(switched.mock.callsOf('byok_config_save').at(-1)!.keepStoredKey).toBe(false);
    expect(switched.mock.byok).toMatchObject({ provider: 'anthropic', apiKey: '' });
    expect(storageNotices(switched.store)).toEqual([]);

    // Another custom endpoint: likewise.
    const moved = setup({ byok: { ...stored, apiKey: 'sk-old' }, keyring: false });
    await moved.store.init();
    moved.store.customEndpoint = 'https://other.example.com';
    await moved.store.persist();
    expect(moved.mock.byok).toMatchObject({ localBaseUrl: 'https://other.example.com', apiKey: '' });
    expect(storageNotices(moved.store)).toEqual([]);

    // A new key that cannot be protected for another provider keeps none of the old one.
    const typed = setup({ byok: { ...stored, provider: 'openai', apiKey: 'sk-old' }, keyring: false });
    await typed.store.init();
    typed.store.provider = 'anthropic';
    typed.store.keyDraft = 'sk-ant';
    await typed.store.persist();
    expect(typed.store.saveError).toBe(refused);
    expect(typed.mock.byok).toMatchObject({ provider: 'anthropic', apiKey: '' });
  });

  it('keeps the older copy of a key that could not be moved until the native file holds it', async () => {
    const legacy = JSON.stringify({ provider: 'openai', key: 'sk-legacy', model: 'gpt' });
    const first = setup({ storage: { [LEGACY_CFG_KEY]: legacy }, keyring: false });
    await first.store.init();
    expect(first.store.saveError).toBe(refused);
    expect(first.mock.byok).toMatchObject({ provider: 'openai', model: 'gpt', apiKey: '' });
    expect(first.storage.items.get(LEGACY_CFG_KEY)).toBe(legacy);

    // The next start, the keyring back: the key is shown and moved.
    const next = new AiAssistStore({
      ipc: createIpcClient(() => first.mock),
      storage: createPrefStorage(() => first.storage),
      native: first.native,
    });
    first.mock.keyring = true;
    await next.init();
    expect(next.keyDraft).toBe('sk-legacy');
    await tick();
    expect(first.mock.byok).toMatchObject({ provider: 'openai', model: 'gpt', apiKey: 'sk-legacy' });
    await new AiAssistStore({ ipc: createIpcClient(() => first.mock), storage: createPrefStorage(() => first.storage) }).init();
    expect(first.storage.items.has(LEGACY_CFG_KEY)).toBe(false);
  });

  it('shows a refused save; verification and requests fail with it until a save succeeds', async () => {
    const { store, mock, native } = setup({ byok: { ...stored, provider: 'local', apiKey: '' }, keyring: false });
    await store.init();
    store.provider = 'openai';
    store.keyDraft = 'sk-typed';
    store.model = 'gpt-4o';
    await store.persist();
    expect(store.saveError).toBe(refused);
    expect(storageNotices(store)).toEqual([refused]);
    // Saved, all but the key.
    expect(mock.byok).toMatchObject({ provider: 'openai', model: 'gpt-4o', apiKey: '' });

    let checks = 0;
    native.verify = () => {
      checks++;
      return Promise.resolve();
    };
    await store.verify();
    expect([store.verifyState, store.verifyMsg, checks]).toEqual(['fail', refused, 0]);
    expect(verifyStatus(store).text).toBe('✕ 未通过');
    store.captureSelection('原文', 0, 2, note);
    store.sendPreview = false;
    await store.send();
    expect([store.error, native.sent.length]).toEqual([refused, 0]);

    mock.keyring = true;
    await store.verify();
    expect([store.verifyState, store.saveError, checks]).toEqual(['ok', null, 1]);
    expect(verifyStatus(store).text).toBe('✓ 已通过');
    expect(mock.byok).toMatchObject({ provider: 'openai', apiKey: 'sk-typed' });
    // A later refusal takes the pass back: what is shown is no longer what is stored.
    mock.keyring = false;
    store.keyDraft = 'sk-other';
    await store.persist();
    store.keyDraft = 'sk-typed';
    await store.persist();
    expect([store.verified, verifyStatus(store).text]).toEqual([false, '未验证']);
  });
});

describe('verification', () => {
  it('follows the credentials: a changed model is unverified, changing it back is verified again', async () => {
    const { store, mock } = setup({ byok: { ...stored, provider: 'openai' } });
    await store.init();
    await store.verify();
    expect(store.verifyState).toBe('ok');
    expect(store.verified).toBe(true);
    // The settings are saved before the check.
    expect(mock.callsOf('byok_config_save')).toHaveLength(1);
    store.model = 'other';
    expect([store.verified, store.verifyState]).toEqual([false, 'ok']);
    expect(verifyStatus(store).text).toBe('未验证');
    store.model = 'flash';
    expect(store.verified).toBe(true);
    expect(verifyStatus(store).text).toBe('✓ 已通过');
  });

  it('shows a failure, and a cancelled check restores what was shown', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'local' } });
    await store.init();
    native.verify = () => Promise.reject('HTTP 401：bad key');
    await store.verify();
    expect([store.verifyState, store.verifyMsg]).toEqual(['fail', 'HTTP 401：bad key']);
    native.verify = () => Promise.reject(new Error('已取消'));
    await store.verify();
    expect([store.verifyState, store.verifyMsg]).toEqual(['fail', 'HTTP 401：bad key']);
    // A newer check wins over an older one that ends later.
    let finishOld!: () => void;
    native.verify = () => new Promise<void>((resolve) => (finishOld = resolve));
    const old = store.verify();
    await tick();
    native.verify = () => Promise.reject('HTTP 500');
    await store.verify();
    finishOld();
    await old;
    expect([store.verifyState, store.verifyMsg]).toEqual(['fail', 'HTTP 500']);
  });

  it('runs on to its own result when the panel closes or text is selected meanwhile', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'local' } });
    await store.init();
    let finish!: () => void;
    native.verify = () => new Promise<void>((resolve) => (finish = resolve));
    store.panelOpen = true;
    const checking = store.verify();
    await tick();
    store.panelOpen = false;
    store.captureSelection('段落', 0, 2, note);
    expect([store.verifyState, native.cancels]).toEqual(['checking', 0]);
    finish();
    await checking;
    expect([store.verifyState, verifyStatus(store).text]).toEqual(['ok', '✓ 已通过']);
  });
});

describe('requests', () => {
  it('picks the demo without credentials, the native path otherwise', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'anthropic', apiKey: '  ' } });
    await store.init();
    expect(store.backendFor()).not.toBe(native);
    store.provider = 'local';
    expect(store.backendFor()).toBe(native);
    store.provider = 'openai';
    store.keyDraft = 'sk';
    expect(store.backendFor()).toBe(native);

    const plain = setup({ missing: ['byok_complete'] });
    await plain.store.init();
    plain.store.provider = 'local';
    await expect(plain.store.backendFor().verify()).rejects.toThrow(NO_NATIVE_PATH);
  });

  it('streams into the draft; a new selection meanwhile cancels it and clears the draft', async () => {
    const { store, native, mock } = setup({ byok: { ...stored, provider: 'local' } });
    await store.init();
    store.captureSelection('原文', 0, 2, note);
    // A save still waiting reaches the native file before the request.
    store.model = 'qwen';
    store.schedulePersist();
    const sending = store.send();
    await tick();
    expect(mock.callsOf('byok_config_save')).toHaveLength(1);
    native.push('润', '色');
    await tick();
    expect([store.streaming, store.draft]).toEqual([true, '润色']);
    store.captureSelection('别的', 3, 5, note);
    expect(store.draft).toBe('');
    expect(native.cancels).toBe(1);
    await sending;
    expect([store.streaming, store.draft, store.error]).toEqual([false, '', null]);
    expect(store.selection).toBe('别的');
  });

  it('closes on a stale passage once another note is shown, cancelling its request; the same note keeps it', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'local' } });
    await store.init();
    store.captureSelection('原文', 0, 2, note);
    store.panelOpen = true;
    const sending = store.send();
    native.push('润');
    await tick();
    store.documentShown(note);
    expect([store.panelOpen, store.selection, store.draft]).toEqual([true, '原文', '润']);
    store.documentShown('/home/writer/Documents/quillnest/b.md');
    await sending;
    expect([store.panelOpen, store.selection, store.range, store.draft, store.streaming]).toEqual([false, '', null, '', false]);
    expect(native.cancels).toBe(1);
  });

  it('refuses to apply a rewrite three times longer than the passage, not a continuation', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'local', sendPreview: false } });
    await store.init();
    store.captureSelection('0123456789', 0, 10, note);
    let sending = store.send();
    native.push('x'.repeat(31));
    native.end();
    await sending;
    expect(store.error).toBe(EXPANSION_ERROR);
    expect(store.draft).toHaveLength(31);

    native.reset();
    store.chooseAction('continue');
    sending = store.send();
    native.push('x'.repeat(31));
    native.end();
    await sending;
    expect(store.error).toBe(null);

    // The demo's fixed answers are no model running away: a short passage's is shown as it is.
    const demo = setup({ byok: { ...stored, provider: 'anthropic', apiKey: '', sendPreview: false } });
    await demo.store.init();
    demo.store.captureSelection('这段话需要润色一下。', 0, 10, note);
    await demo.store.send();
    expect(demo.store.draft).toMatch(/^【润色后】这段话需要润色一下。/);
    expect(demo.store.error).toBe(null);
  });

  it('with the send preview on, the first click shows what will be sent and the second sends', async () => {
    const { store, native } = setup({ byok: { ...stored, provider: 'local', sendPreview: true } });
    await store.init();
    store.captureSelection('原文', 0, 2, note);
    await store.sendOrPreview();
    expect(store.preview?.selection).toBe('原文');
    expect(native.sent).toEqual([]);
    const sending = store.sendOrPreview();
    native.end();
    await sending;
    expect(native.sent).toHaveLength(1);
    expect(store.preview).toBe(null);
    // Editing the passage makes a preview stale: the next click previews again.
    await store.sendOrPreview();
    store.selection = '原文改';
    expect(store.preview).toBe(null);
  });
});

describe('the panel', () => {
  it('is made the first time it opens and stays made once closed', () => {
    const { store } = setup();
    const made = [store.panelMade];
    store.panelOpen = false;
    made.push(store.panelMade);
    store.panelOpen = true;
    made.push(store.panelMade);
    store.panelOpen = false;
    made.push(store.panelMade);
    expect(made).toEqual([false, false, true, true]);
  });
});

describe('accepting a draft', () => {
  async function drafted(text: string, from: number, to: number) {
    const s = setup({ byok: { ...stored, provider: 'local' } });
    await s.store.init();
    const editor = testEditor(text);
    s.store.setView(editor.view);
    s.store.captureSelection(text.slice(from, to), from, to, note);
    s.store.panelOpen = true;
    const sending = s.store.send();
    s.native.push('slow');
    s.native.end();
    await sending;
    return { ...s, editor };
  }

  it('replaces the passage in one change and closes the panel', async () => {
    const { store, editor } = await drafted('the quick fox', 4, 9);
    store.accept();
    expect(editor.view.state.doc.toString()).toBe('the slow fox');
    expect(editor.batches).toEqual([[{ start: 4, end: 9, insert: 'slow' }]]);
    expect([store.panelOpen, store.lastApplied, store.draft, store.selection]).toEqual([false, 'slow', '', '']);
  });

  it('writes nothing when the passage was edited or the note got shorter meanwhile', async () => {
    const typed = await drafted('the quick fox', 4, 9);
    typed.editor.view.dispatch({ changes: { from: 5, insert: 'u' } });
    typed.editor.batches.length = 0;
    typed.store.accept();
    expect(typed.store.error).toBe(SELECTION_CHANGED_ERROR);
    expect(typed.editor.batches).toEqual([]);
    expect(typed.store.panelOpen).toBe(true);

    const cut = await drafted('the quick fox', 4, 9);
    cut.editor.view.dispatch({ changes: { from: 2, to: 13 } });
    cut.editor.batches.length = 0;
    cut.store.accept();
    expect(cut.store.error).toBe(DOC_CHANGED_ERROR);
    expect(cut.editor.batches).toEqual([]);
  });

  it('says a read-only note took nothing and keeps the draft', async () => {
    const { store, editor } = await drafted('the quick fox', 4, 9);
    setSwitches(editor.view, { readOnly: true });
    store.accept();
    expect(editor.view.state.doc.toString()).toBe('the quick fox');
    expect(editor.batches).toEqual([]);
    expect([store.error, store.draft, store.lastApplied, store.panelOpen]).toEqual([READ_ONLY_ERROR, 'slow', null, true]);
  });
});

describe('the settings section rules', () => {
  it('asks for the privacy confirmation once', async () => {
    const { store, storage } = setup();
    const prefs = createPrefStorage(() => storage);
    expect(toggleAssist(store, prefs)).toBe('confirm');
    expect(store.enabled).toBe(false);
    expect(confirmAssist(store, prefs)).toBe('AI 编辑已开启');
    expect(storage.items.get(PRIVACY_OK_KEY)).toBe('1');
    expect(toggleAssist(store, prefs)).toBe('AI 编辑已关闭');
    expect(toggleAssist(store, prefs)).toBe('AI 编辑已开启');
    expect(store.enabled).toBe(true);
  });

  it('shows the verify row once there is something to verify', async () => {
    const { store } = setup();
    const shown = (provider: string, key: string, endpoint = '', model = '') => {
      Object.assign(store, { provider, keyDraft: key, customEndpoint: endpoint, model });
      return verifyRowShown(store);
    };
    expect(shown('local', '')).toBe(true);
    expect(shown('openai', ' ')).toBe(false);
    expect(shown('openai', 'sk')).toBe(true);
    expect(shown('openai_compat', 'sk', 'https://x')).toBe(false);
    expect(shown('openai_compat', 'sk', 'https://x', 'm')).toBe(true);
  });
});

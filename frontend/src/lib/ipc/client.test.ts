import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { createIpcClient, errorText, type IpcClient } from './client.ts';
import type { CommandName } from './commands.ts';
import { MockNative } from './mock/mockNative.ts';

// ---- the native dispatcher's table, read from its sources ----

const repoRoot = fileURLToPath(new URL('../../../../', import.meta.url));

function cppFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? cppFiles(path.join(dir, e.name)) : e.name.endsWith('.cpp') ? [path.join(dir, e.name)] : [],
  );
}

/** The text between the brace at `open` and its partner. */
function braced(text: string, open: number): string {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === '{') depth++;
    else if (text[i] === '}' && --depth === 0) return text.slice(open, i + 1);
  }
  return text.slice(open);
}

interface NativeCommand {
  required: string[];
  optional: string[];
}

/**
 * Command name → the argument keys its body reads: every `{"name",
 * CommandKind::…, body}` entry of a command list, and in the body every
 * `args.<reader>("key")` and every helper called as `helper(args, "key")`.
 */
function nativeCommandTable(): Map<string, NativeCommand> {
  const sources = cppFiles(path.join(repoRoot, 'quillnest-app/src')).map((f) => readFileSync(f, 'utf8'));
  const all = sources.join('\n');
  const table = new Map<string, NativeCommand>();
  // {name, kind, body}, or {name, kind, nullptr, body} for a command that answers through its responder.
  for (const [, name, body] of all.matchAll(/\{\s*"([a-z_]+)"\s*,\s*(?:ipc::)?CommandKind::\w+\s*,\s*(?:nullptr\s*,\s*)?(\w+)\s*\}/g)) {
    const keys: NativeCommand = { required: [], optional: [] };
    const definition = new RegExp(`(?:std::string|void)\\s+${body}\\s*\\([^)]*Args&[^)]*\\)\\s*\\{`, 'g');
    for (const m of all.matchAll(definition)) {
      const text = braced(all, m.index + m[0].length - 1);
      for (const [, reader, key] of text.matchAll(/args\.(\w+)\(\s*"([^"]+)"/g)) {
        (reader!.startsWith('optional') ? keys.optional : keys.required).push(key!);
      }
      for (const [, helper, key] of text.matchAll(/(\w+)\(\s*args\s*,\s*"([^"]+)"/g)) {
        (helper!.startsWith('optional') ? keys.optional : keys.required).push(key!);
      }
    }
    table.set(name!, keys);
  }
  return table;
}

// Commands of subsystems whose native side comes later: the bridge rejects
// them with "Command … not found" until then; once one lands natively its
// keys are held against the client like every other.
const NOT_YET_NATIVE = new Set<string>([]);
// Native commands the front-end never sends.
const NATIVE_ONLY = new Set(['link_clip_probe']);

// One call of every wrapper; optional arguments left at their defaults.
const request = { action: 'polish', selection: '一段', context: '', custom: '' } as const;
const everyWrapper: Record<CommandName, (c: IpcClient) => Promise<unknown>> = {
  doc_open: (c) => c.docOpen('/w/a.md'),
  doc_edit: (c) => c.docEdit('/w/a.md', [{ start: 0, end: 0, insert: 'x' }]),
  doc_save: (c) => c.docSave('/w/a.md'),
  doc_close: (c) => c.docClose('/w/a.md'),
  doc_save_beside: (c) => c.docSaveBeside('/w/a.md'),
  doc_save_to: (c) => c.docSaveTo('/x/a.md', '/w/a.md'),
  vault_list: (c) => c.vaultList(),
  welcome_seed: (c) => c.welcomeSeed(),
  note_create: (c) => c.noteCreate(),
  folder_create: (c) => c.folderCreate(),
  note_delete: (c) => c.noteDelete('/w/a.md'),
  folder_delete: (c) => c.folderDelete('/w/d'),
  note_adopt: (c) => c.noteAdopt('/x/a.md'),
  note_rename: (c) => c.noteRename('/w/a.md', 'b'),
  note_move: (c) => c.noteMove('/w/a.md', 'Archive'),
  folder_move: (c) => c.folderMove('/w/d', ''),
  workspace_get: (c) => c.workspaceGet(),
  workspace_set: (c) => c.workspaceSet('/w'),
  workspace_reveal: (c) => c.workspaceReveal('/w'),
  attachment_open: (c) => c.attachmentOpen('/w/a.pdf'),
  image_save: (c) => c.imageSave('iVBORw0KGgo=', 'image/png'),
  image_read: (c) => c.readImage('images/a.png'),
  doc_export: (c) =>
    c.docExport({ path: '/w/a.md', styleId: 'classic', pageCss: '', styleName: '经典', blocks: [], dir: '', theme: '' }),
  agent_status: (c) => c.agentStatus(),
  agent_set_enabled: (c) => c.agentSetEnabled(true),
  agent_import_history: (c) => c.agentImportHistory(),
  byok_config_save: (c) =>
    c.byokConfigSave({ provider: 'local', apiKey: '', model: '', localBaseUrl: '', enabled: true, sendPreview: true }),
  byok_config_load: (c) => c.byokConfigLoad(),
  ai_capabilities: (c) => c.aiCapabilities(),
  byok_preview: (c) => c.byokPreview(request),
  byok_verify: (c) => c.byokVerify(),
  byok_complete: (c) => c.byokComplete(request, () => {}),
  byok_cancel: (c) => c.byokCancel(),
  check_update: (c) => c.checkUpdate(),
  open_external: (c) => c.openExternal('https://example.org/'),
  report_event: (c) => c.reportEvent('launch', '0.3.9'),
  set_usage_stats: (c) => c.setUsageStats(true),
};

// A command with a channel is sent once the channel is ready: a task later.
async function sentBy(cmd: CommandName) {
  const mock = new MockNative({ missing: [] });
  const client = createIpcClient(() => mock);
  void everyWrapper[cmd](client).catch(() => {});
  await new Promise((resolve) => setTimeout(resolve, 0));
  return mock.calls.filter((c) => c.cmd === cmd);
}

describe('ipcClient against the native command table', () => {
  const native = nativeCommandTable();
  const names = Object.keys(everyWrapper) as CommandName[];

  it('names all 37 commands, each native one or listed as not yet native', () => {
    expect(names).toHaveLength(37);
    for (const name of names) {
      if (!NOT_YET_NATIVE.has(name)) expect(native.has(name), `${name} is not in the native table`).toBe(true);
    }
    for (const name of native.keys()) {
      if (!NATIVE_ONLY.has(name)) expect(names, `native ${name} has no wrapper`).toContain(name);
    }
  });

  it.each(names.filter((n) => native.has(n)))('%s sends exactly the keys the native side reads', async (name) => {
    const [call, ...more] = await sentBy(name);
    expect(call, `${name} sent nothing`).toBeDefined();
    expect(more).toEqual([]);
    const keys = native.get(name)!;
    expect(Object.keys(call!.args).sort()).toEqual([...new Set([...keys.required, ...keys.optional])].sort());
    for (const key of keys.required) expect(call!.args[key], `${name}.${key}`).not.toBeNull();
  });

  it('sends absent optionals as null, never leaves them out', async () => {
    expect((await sentBy('note_create'))[0]!.args).toEqual({ name: null });
    expect((await sentBy('folder_create'))[0]!.args).toEqual({ name: null });
    const exported = (await sentBy('doc_export'))[0]!.args;
    expect([exported.dir, exported.theme]).toEqual([null, null]);
  });
});

describe('answers and rejections', () => {
  it('shares one doc_open among overlapping requests for a path, answer and rejection alike', async () => {
    const note = '/home/writer/Documents/quillnest/a.md';
    const mock = new MockNative({ files: { [note]: '# A' } });
    const client = createIpcClient(() => mock);
    const [one, two] = await Promise.all([client.docOpen(note), client.docOpen(note)]);
    expect(one).toBe(two);
    expect(mock.callsOf('doc_open')).toHaveLength(1);

    mock.failNext('doc_open', '文件读取失败: No such file or directory (os error 2)');
    const failing = [client.docOpen('/w/gone.md'), client.docOpen('/w/gone.md')];
    for (const p of failing) await expect(p).rejects.toBe('文件读取失败: No such file or directory (os error 2)');
    expect(mock.callsOf('doc_open')).toHaveLength(2);
    // Settled requests are not shared: the next open asks again.
    await client.docOpen(note);
    expect(mock.callsOf('doc_open')).toHaveLength(3);
  });

  it('keeps an image read once it succeeded, and asks again after a failure', async () => {
    const mock = new MockNative();
    const client = createIpcClient(() => mock);
    const rel = mock.vault.saveImage('AAAA', 'image/png');
    mock.failNext('image_read', '收编文件失败: busy');
    await expect(client.readImage(rel)).rejects.toBe('收编文件失败: busy');
    expect(client.imageDataCache.has(rel)).toBe(false);
    await expect(client.readImage(rel)).resolves.toBe('data:image/png;base64,AAAA');
    // Changed on disk: the page keeps what it read first.
    mock.vault.write(`${mock.vault.root}/${rel}`, 'data:image/png;base64,BBBB');
    await expect(client.readImage(rel)).resolves.toBe('data:image/png;base64,AAAA');
    expect(mock.callsOf('image_read')).toHaveLength(2);
  });

  it('shows rejections as the text received, the bridge\'s own texts included', async () => {
    const mock = new MockNative({ missing: ['check_update'] });
    const client = createIpcClient(() => mock);
    const reasons = await Promise.all([
      client.checkUpdate().catch(errorText),
      client.call('doc_edit', { path: '/w/a.md' } as never).catch(errorText),
    ]);
    expect(reasons).toEqual([
      'Command check_update not found',
      'invalid args `edits` for command `doc_edit`: command doc_edit missing required key edits',
    ]);
    expect(errorText(new Error('预览尚未就绪，稍后再试'))).toBe('预览尚未就绪，稍后再试');
  });

  it('streams channel messages before the command settles, then closes the channel', async () => {
    const mock = new MockNative({ missing: [] });
    const client = createIpcClient(() => mock);
    const pieces: string[] = [];
    const done = client.byokComplete({ action: 'polish', selection: '一段', context: '', custom: '' }, (p) => pieces.push(p));
    await expect(done).resolves.toBeNull();
    expect(pieces).toEqual(['【', '一段', '】']);
    const sent = mock.callsOf('byok_complete')[0]!;
    expect(sent.onToken).toEqual({ channel: 1 });
    // Late messages for a closed channel go nowhere.
    mock.emit('quillnest://channel', { channel: 1, message: 'late' });
    expect(pieces).toHaveLength(3);
  });
});

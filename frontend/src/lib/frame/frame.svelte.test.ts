import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SETTING_DEFAULTS, type Settings } from '../prefs/settings.svelte.ts';
import { createIpcClient } from '../ipc/client.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import { exportCurrent, type ExportContext } from './exportCurrent.ts';
import { createDoublePress, formatSize, saveDot } from './frame.ts';
import { FrameStore, TOAST_MS, type Timers } from './frameStore.svelte.ts';
import { applyReadingFontSheet, READING_FONTS, type SheetHost } from './readingFonts.ts';

const timers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms) as unknown as number,
  clearTimeout: (id) => clearTimeout(id),
};

function store(overrides: Partial<Settings> = {}) {
  const settings: Settings = { ...SETTING_DEFAULTS, treeOpen: true, treeW: 232, outlineW: 170, ...overrides };
  return { settings, frame: new FrameStore(settings, timers) };
}

describe('formatSize', () => {
  it.each([
    [1_500, '1 KB'],
    [1_048_064, '1024 KB'], // 1023.5 KiB: still below a MiB, rounded up
    [1_048_576, '1.0 MB'],
    [1_572_864, '1.5 MB'],
    [0, '0 KB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));
});

describe('view modes', () => {
  it('cycles split → editor → preview, the divider between editor and split', () => {
    const { frame } = store();
    const seen = [frame.viewMode];
    for (let i = 0; i < 3; i++) {
      frame.cycleView();
      seen.push(frame.viewMode);
    }
    expect(seen).toEqual(['split', 'editor', 'preview', 'split']);
    frame.toggleDivider();
    expect(frame.viewMode).toBe('editor');
    frame.toggleDivider();
    expect(frame.viewMode).toBe('split');
  });

  it('holds still on an archived document and restores the mode after it', () => {
    const { frame } = store();
    frame.cycleView(); // editor
    frame.setArchived(true);
    expect(frame.viewMode).toBe('preview');
    frame.cycleView();
    frame.toggleDivider();
    expect(frame.viewMode).toBe('preview');
    frame.setArchived(false);
    expect(frame.viewMode).toBe('editor');
  });
});

describe('zen and Escape', () => {
  it.each([
    ['split', 'editor'],
    ['editor', 'editor'],
    ['preview', 'preview'],
  ] as const)('from %s zen shows %s, and leaving restores everything', (mode, inZen) => {
    const { frame, settings } = store({ livePreview: false });
    frame.viewMode = mode;
    frame.toggleZen();
    expect([frame.viewMode, frame.tabsCollapsed, frame.focusMode, settings.livePreview]).toEqual([inZen, true, true, true]);
    frame.toggleZen();
    expect([frame.viewMode, frame.tabsCollapsed, frame.focusMode, settings.livePreview]).toEqual([mode, false, false, false]);
  });

  it('takes the guide first, then zen, then the popovers', () => {
    const { frame } = store();
    frame.toggleSizePopover();
    frame.toggleZen();
    frame.popovers.guide = true;
    expect(frame.escape()).toBe('closed-guide');
    expect(frame.zen).toBe(true);
    expect(frame.escape()).toBe('left-zen');
    expect(frame.popovers.size).toBe(true);
    expect(frame.escape()).toBe('closed-popovers');
    expect(frame.popovers.size).toBe(false);
  });

  it('opens the export popover only with a document, closing settings and size', () => {
    const { frame } = store();
    vi.useFakeTimers();
    frame.toggleExportPopover(false);
    expect([frame.popovers.export, frame.toast]).toEqual([false, '没有可导出的文档']);
    frame.toggleSettings();
    frame.toggleSizePopover();
    frame.toggleExportPopover(true);
    expect(frame.popovers).toMatchObject({ export: true, settings: false, size: false });
    vi.useRealTimers();
  });
});

describe('scheme, size and reading font', () => {
  it('toggles out of system mode to the other scheme', () => {
    const { frame, settings } = store({ schemePref: 'system' });
    frame.systemDark = true;
    expect(frame.scheme).toBe('dark');
    frame.toggleScheme();
    expect([settings.schemePref, frame.scheme]).toEqual(['light', 'light']);
  });

  it('clamps size steps into 14..20, also from a stored size outside it', () => {
    const { frame, settings } = store({ editorFs: 20 });
    frame.stepTextSize(1);
    expect(settings.editorFs).toBe(20);
    settings.editorFs = 30;
    frame.stepTextSize(1);
    expect(settings.editorFs).toBe(20);
    settings.editorFs = 14;
    frame.stepTextSize(-1);
    expect(settings.editorFs).toBe(14);
  });

  it('loads the outside stylesheet only while a font that needs it is chosen', () => {
    const links: { href: string; disabled: boolean }[] = [];
    const host: SheetHost = {
      find: () => (links[0] as HTMLLinkElement | undefined) ?? null,
      insert: (href) => {
        links.push({ href, disabled: false });
        return links[0] as HTMLLinkElement;
      },
    };
    const origin = 'https://127.0.0.1:9';
    applyReadingFontSheet(READING_FONTS[0]!, origin, host);
    expect(links).toEqual([]); // the default font contacts no outside host
    applyReadingFontSheet(READING_FONTS[2]!, origin, host);
    expect(links).toEqual([{ href: `${origin}/npm/lxgw-wenkai-webfont@1.7.0/style.css`, disabled: false }]);
    applyReadingFontSheet(READING_FONTS[3]!, origin, host);
    applyReadingFontSheet(READING_FONTS[2]!, '', host);
    expect(links).toEqual([{ href: `${origin}/npm/lxgw-wenkai-webfont@1.7.0/style.css`, disabled: true }]);
    // Every stack ends with a Linux font before its generic family.
    for (const f of READING_FONTS) expect(f.stack).toMatch(/"(Noto (Sans|Serif) CJK SC|AR PL UKai CN|WenQuanYi Micro Hei)", (sans-)?serif$/);
  });
});

describe('timers', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clears a toast after 1200 ms; a new one replaces it and starts again', () => {
    const { frame } = store();
    frame.showToast('一');
    vi.advanceTimersByTime(1000);
    frame.showToast('二');
    vi.advanceTimersByTime(1000);
    expect(frame.toast).toBe('二');
    vi.advanceTimersByTime(TOAST_MS - 1000);
    expect(frame.toast).toBe('');
  });

  it('keeps typing for 1200 ms after the last batch, cleared at once by the pointer', () => {
    const { frame } = store();
    frame.noteEditSent();
    vi.advanceTimersByTime(1100);
    frame.noteEditSent();
    vi.advanceTimersByTime(1100);
    expect(frame.typing).toBe(true);
    frame.clearTyping();
    expect(frame.typing).toBe(false);
  });

  it('tells a double press on the strip within 400 ms', () => {
    let t = 0;
    const press = createDoublePress(() => t);
    const seen = [press(), ((t = 300), press()), ((t = 500), press()), ((t = 1000), press())];
    expect(seen).toEqual([false, true, false, false]);
  });
});

describe('the status bar\'s save dot', () => {
  it.each([
    [null, 'saved', '', false, 'saved', '已保存'],
    [null, 'saved', '', true, 'typing', '未保存'],
    ['/w/a.md', 'saving', '', false, 'saving', '正在保存…'],
    ['/w/a.md', 'saved', '09:05', false, 'saved', '已保存 09:05'],
  ] as const)('%s %s → %s', (path, state, at, typed, shown, title) => {
    expect(saveDot(path, state, at, typed)).toEqual({ state: shown, title });
  });
});

describe('exportCurrent', () => {
  function context(over: Partial<ExportContext> = {}) {
    const mock = new MockNative();
    const seen = { toast: '', failure: '' };
    const c: ExportContext = {
      path: `${mock.vault.root}/周记.md`,
      exportTheme: '',
      exportDir: '',
      style: { id: 'github', name: 'GitHub' },
      flushPreview: async () => {},
      buildExportPayload: async () => ({ pageCss: 'p{}', blocks: [{ html: '<p>一</p>' }] }),
      docExport: createIpcClient(() => mock).docExport,
      toast: (t) => (seen.toast = t),
      fail: (e) => (seen.failure = String(e instanceof Error ? e.message : e)),
      ...over,
    };
    return { mock, seen, c };
  }

  it('sends the page with its style, empty folder and form as null, and toasts where it went', async () => {
    const { mock, seen, c } = context();
    await exportCurrent(c);
    expect(mock.callsOf('doc_export')[0]).toMatchObject({ styleId: 'github', styleName: 'GitHub', dir: null, theme: null });
    expect(seen.toast).toBe(`已导出：${mock.vault.root}/exports/周记.html · 0 KB`);
  });

  it('sends a deck without a style, and shows the payload builder\'s failure', async () => {
    const { mock, seen, c } = context({
      exportTheme: 'swiss-deck',
      buildExportPayload: async (styleId) => {
        expect(styleId).toBe('');
        throw new Error('预览尚未就绪，稍后再试');
      },
    });
    await exportCurrent(c);
    expect(seen.failure).toBe('预览尚未就绪，稍后再试');
    expect(mock.callsOf('doc_export')).toEqual([]);
  });
});

// The frame's state as one rune store: view mode, zen and focus, scheme,
// text size and reading font, popovers, toast, error banner and progress.
// The rules live in frame.ts; this store holds the values and the timers.

import { errorText } from '../ipc/client.ts';
import type { Settings } from '../prefs/settings.svelte.ts';
import {
  dividerViewMode,
  effectiveScheme,
  nextViewMode,
  stepTextSize,
  toggledScheme,
  zenValues,
  type Scheme,
  type ViewMode,
  type ZenMemory,
} from './frame.ts';
import { nextReadingFont, READING_FONTS } from './readingFonts.ts';

export const TOAST_MS = 1200;
export const TYPING_MS = 1200;

export type PopoverName = 'settings' | 'size' | 'adopt' | 'export' | 'about' | 'guide';

/** The popovers a click in the window closes (the syntax guide is a modal of its own). */
const LIGHT_POPOVERS: PopoverName[] = ['settings', 'size', 'adopt', 'export', 'about'];

export interface Timers {
  setTimeout(fn: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

export const pageTimers: Timers = {
  setTimeout: (fn, ms) => window.setTimeout(fn, ms),
  clearTimeout: (id) => window.clearTimeout(id),
};

export class FrameStore {
  viewMode = $state<ViewMode>('split');
  modeBeforeArchive = $state<ViewMode | null>(null);
  zen = $state(false);
  peek = $state(false);
  focusMode = $state(false);
  tabsCollapsed = $state(false);
  typing = $state(false);
  dim = $state(false);
  systemDark = $state(false);
  readingFont = $state(0);
  popovers = $state<Record<PopoverName, boolean>>({
    settings: false,
    size: false,
    adopt: false,
    export: false,
    about: false,
    guide: false,
  });
  toast = $state('');
  errorBanner = $state<string | null>(null);
  openProgress = $state(0);
  importCount = $state(0);
  importLabel = $state('');
  /** The current document lies in the archive: the view modes stay put. */
  archived = $state(false);
  /**
   * The window has drawn its first screen. Text it does not need in fonts
   * nothing else there uses (the hidden dock's letters, the empty
   * preview's lines) waits for it: each such font costs the first
   * frame a few milliseconds of look-ups.
   */
  firstScreenDrawn = $state(false);

  private readonly settings: Settings;
  private readonly timers: Timers;
  private zenMemory: ZenMemory | null = null;
  private toastTimer: number | null = null;
  private typingTimer: number | null = null;

  constructor(settings: Settings, timers: Timers = pageTimers) {
    this.settings = settings;
    this.timers = timers;
  }

  /** The scheme in use. */
  get scheme(): Scheme {
    return effectiveScheme(this.settings.schemePref, this.systemDark);
  }

  cycleView(): void {
    if (!this.archived) this.viewMode = nextViewMode(this.viewMode);
  }

  toggleDivider(): void {
    if (!this.archived) this.viewMode = dividerViewMode(this.viewMode);
  }

  /** An archived document is shown in preview mode; leaving it restores the mode before. */
  setArchived(archived: boolean): void {
    if (archived === this.archived) return;
    this.archived = archived;
    if (archived) {
      if (this.viewMode !== 'preview') this.modeBeforeArchive = this.viewMode;
      this.viewMode = 'preview';
    } else if (this.modeBeforeArchive) {
      this.viewMode = this.modeBeforeArchive;
      this.modeBeforeArchive = null;
    }
  }

  /** Going to a line needs the preview: editor mode turns to split. */
  revealPreview(): void {
    if (this.viewMode === 'editor') this.viewMode = 'split';
  }

  toggleZen(): void {
    if (this.zen) {
      this.zen = false;
      this.peek = false;
      if (this.zenMemory) this.assignZen(this.zenMemory);
      this.zenMemory = null;
      return;
    }
    this.zenMemory = {
      viewMode: this.viewMode,
      tabsCollapsed: this.tabsCollapsed,
      focusMode: this.focusMode,
      livePreview: this.settings.livePreview,
    };
    this.assignZen(zenValues(this.zenMemory));
    this.zen = true;
  }

  private assignZen(v: ZenMemory): void {
    this.viewMode = v.viewMode;
    this.tabsCollapsed = v.tabsCollapsed;
    this.focusMode = v.focusMode;
    this.settings.livePreview = v.livePreview;
  }

  toggleFocus(): void {
    this.focusMode = !this.focusMode;
  }

  toggleScheme(): void {
    this.settings.schemePref = toggledScheme(this.scheme);
  }

  stepTextSize(delta: -1 | 1): void {
    this.settings.editorFs = stepTextSize(this.settings.editorFs, delta);
  }

  nextReadingFont(): void {
    this.readingFont = nextReadingFont(this.readingFont);
    this.showToast(READING_FONTS[this.readingFont]!.name);
  }

  get readingFontStack(): string {
    return READING_FONTS[this.readingFont]!.stack;
  }

  /** A click anywhere in the window. */
  closePopovers(): void {
    for (const name of LIGHT_POPOVERS) this.popovers[name] = false;
  }

  toggleSizePopover(): void {
    this.popovers.settings = false;
    this.popovers.size = !this.popovers.size;
  }

  toggleSettings(): void {
    this.popovers.settings = !this.popovers.settings;
  }

  /** The export popover needs a document; opening it closes settings and the size popover. */
  toggleExportPopover(hasDocument: boolean): void {
    if (!hasDocument) {
      this.showToast('没有可导出的文档');
      return;
    }
    this.popovers.settings = false;
    this.popovers.size = false;
    this.popovers.export = !this.popovers.export;
  }

  toggleAdoptPopover(): void {
    this.popovers.adopt = !this.popovers.adopt;
  }

  /** The settings panel's about and syntax buttons close it and open their dialog. */
  openFromSettings(dialog: 'about' | 'guide'): void {
    this.popovers.settings = false;
    this.popovers[dialog] = true;
  }

  /**
   * Escape in the window: an open syntax guide takes it first; in zen it
   * only leaves zen; otherwise it closes the popovers, and the caller closes
   * the AI panel.
   */
  escape(): 'closed-guide' | 'left-zen' | 'closed-popovers' {
    if (this.popovers.guide) {
      this.popovers.guide = false;
      return 'closed-guide';
    }
    if (this.zen) {
      this.toggleZen();
      return 'left-zen';
    }
    this.closePopovers();
    return 'closed-popovers';
  }

  showToast(text: string): void {
    if (this.toastTimer !== null) this.timers.clearTimeout(this.toastTimer);
    this.toast = text;
    this.toastTimer = this.timers.setTimeout(() => {
      this.toast = '';
      this.toastTimer = null;
    }, TOAST_MS);
  }

  /** A failed command's text, replacing the one shown. */
  showError(reason: unknown): void {
    this.errorBanner = errorText(reason);
  }

  clearError(): void {
    this.errorBanner = null;
  }

  /** Every edit batch sent sets typing for a while. */
  noteEditSent(): void {
    if (this.typingTimer !== null) this.timers.clearTimeout(this.typingTimer);
    this.typing = true;
    this.typingTimer = this.timers.setTimeout(() => {
      this.typing = false;
      this.typingTimer = null;
    }, TYPING_MS);
  }

  /** The pointer over the strip, rail, side panels or status bar. */
  clearTyping(): void {
    if (this.typingTimer !== null) this.timers.clearTimeout(this.typingTimer);
    this.typingTimer = null;
    this.typing = false;
  }

  /** Runs `work` with the open-progress bar shown. */
  async withOpenProgress<T>(work: () => Promise<T>): Promise<T> {
    this.openProgress++;
    try {
      return await work();
    } finally {
      this.openProgress--;
    }
  }

  importBegan(names: string[]): void {
    this.importCount++;
    this.importLabel = names.length > 1 ? `${names.length} 个文档` : names.length === 1 ? `「${names[0]}」` : '';
  }

  importEnded(): void {
    this.importCount = Math.max(0, this.importCount - 1);
  }

  dispose(): void {
    for (const id of [this.toastTimer, this.typingTimer]) if (id !== null) this.timers.clearTimeout(id);
  }
}

// Anonymous usage statistics: "launch" at start and "heartbeat" every five
// minutes while the user allows it. The "close" event is the native side's,
// sent when the window goes away; the page only tells it whether it may.
// Reports start only when the switch is on at start: switching it on later
// takes effect from the next start, switching it off stops everything at once.

import type { IpcClient } from '../ipc/client.ts';
import type { PrefStorage } from '../prefs/storage.ts';

export const STATS_KEY = 'quillnest-anon-stats';
export const HEARTBEAT_MS = 300_000;

export interface UsageDeps {
  client: Pick<IpcClient, 'reportEvent' | 'setUsageStats'>;
  storage: Pick<PrefStorage, 'readOnUnlessZero' | 'writeText'>;
  appVersion: () => Promise<string>;
  setInterval: (run: () => void, ms: number) => unknown;
}

export class UsageStats {
  private started = false;
  private readonly deps: UsageDeps;

  constructor(deps: UsageDeps) {
    this.deps = deps;
  }

  get enabled(): boolean {
    return this.deps.storage.readOnUnlessZero(STATS_KEY);
  }

  /** The switch of the about dialog: stored at once, and the native close event follows it. */
  setEnabled(on: boolean): void {
    this.deps.storage.writeText(STATS_KEY, on ? '1' : '0');
    this.tellNative();
  }

  /** Once per page, at mount. */
  async start(): Promise<void> {
    if (this.started || !this.enabled) {
      this.tellNative();
      return;
    }
    let version: string;
    try {
      version = await this.deps.appVersion();
    } catch {
      this.tellNative();
      return;
    }
    this.started = true;
    this.tellNative();
    this.send('launch', version);
    this.deps.setInterval(() => {
      if (this.enabled) this.send('heartbeat', version);
    }, HEARTBEAT_MS);
  }

  private send(event: string, version: string): void {
    this.deps.client.reportEvent(event, version).catch(() => {});
  }

  private tellNative(): void {
    this.deps.client.setUsageStats(this.started && this.enabled).catch(() => {});
  }
}

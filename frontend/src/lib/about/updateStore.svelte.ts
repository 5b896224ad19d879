// The update check as a rune store: the last answer of `check_update`,
// whether it is newer than the running version, and the version the user
// chose not to be reminded of (for this run only).

import { errorText, type IpcClient } from '../ipc/client.ts';
import type { UpdateInfo } from '../ipc/commands.ts';
import { UPDATE_TEXTS, versionNewer } from './update.ts';

export interface UpdateDeps {
  client: Pick<IpcClient, 'checkUpdate' | 'openExternal'>;
  appVersion: () => Promise<string>;
}

export class UpdateStore {
  latest = $state<UpdateInfo | null>(null);
  available = $state(false);
  checking = $state(false);
  error = $state<string | null>(null);
  dismissedVersion = $state<string | null>(null);

  private readonly deps: UpdateDeps;

  constructor(deps: UpdateDeps) {
    this.deps = deps;
  }

  get dismissed(): boolean {
    return this.available && this.latest?.version === this.dismissedVersion;
  }

  /** The status bar's badge: a newer release the user has not put off. */
  get showBadge(): boolean {
    return this.available && !this.dismissed && this.latest !== null;
  }

  async checkForUpdate(): Promise<void> {
    this.checking = true;
    this.error = null;
    try {
      const answer = await this.deps.client.checkUpdate();
      this.latest = answer;
      if (answer) {
        this.available = versionNewer(answer.version, await this.deps.appVersion());
        // A release newer than the one put off shows the badge again.
        if (this.available && answer.version !== this.dismissedVersion) this.dismissedVersion = null;
      } else {
        this.available = false;
      }
    } catch (e) {
      this.error = errorText(e);
      this.available = false;
    } finally {
      this.checking = false;
    }
  }

  dismiss(): void {
    if (this.latest) this.dismissedVersion = this.latest.version;
  }

  async openDownload(): Promise<void> {
    const url = this.latest?.url;
    if (!url) return;
    try {
      await this.deps.client.openExternal(url);
    } catch (e) {
      this.error = errorText(e);
    }
  }

  /** The "检查更新" buttons: a put-off version is still offered here. */
  async manualCheck(toast: (text: string) => void): Promise<void> {
    await this.checkForUpdate();
    if (this.available && this.latest) {
      toast(UPDATE_TEXTS.opening(this.latest.version));
      await this.openDownload();
    } else if (this.error !== null) {
      toast(UPDATE_TEXTS.failed(this.error));
    } else {
      toast(UPDATE_TEXTS.upToDate);
    }
  }
}

// The conversation-capture section of the settings panel as a rune store:
// the last status the native side answered, the switch with its first-time
// confirmation, and the history import. It lives as long as the page, so
// that reopening the panel shows the last status until the new one comes.

import { errorText, type IpcClient } from '../ipc/client.ts';
import type { AgentStatus } from '../ipc/commands.ts';
import type { PrefStorage } from '../prefs/storage.ts';
import { AGENT_OK_KEY, CAPTURE_TEXTS, importedToast, NO_AGENT_STATUS } from './settings.ts';

export interface CaptureDeps {
  client: Pick<IpcClient, 'agentStatus' | 'agentSetEnabled' | 'agentImportHistory'>;
  storage: Pick<PrefStorage, 'readConfirmed' | 'writeText'>;
  toast: (text: string) => void;
  /** Lists the workspace again after an import. */
  refreshVault: () => void;
}

export class CaptureStore {
  status = $state<AgentStatus>(NO_AGENT_STATUS);
  importing = $state(false);
  confirming = $state(false);

  private readonly deps: CaptureDeps;

  constructor(deps: CaptureDeps) {
    this.deps = deps;
  }

  /** Each time the panel opens; a failure keeps the shown status. */
  async refresh(): Promise<void> {
    try {
      this.status = await this.deps.client.agentStatus();
    } catch {
      // the last status stays
    }
  }

  /** A click on the switch: off at once, on at once once confirmed, else ask first. */
  toggle(): Promise<void> {
    if (this.status.enabled) return this.switchTo(false);
    if (this.deps.storage.readConfirmed(AGENT_OK_KEY)) return this.switchTo(true);
    this.confirming = true;
    return Promise.resolve();
  }

  decline(): void {
    this.confirming = false;
  }

  async switchTo(on: boolean): Promise<void> {
    this.confirming = false;
    try {
      this.status = await this.deps.client.agentSetEnabled(on);
      this.deps.toast(on ? CAPTURE_TEXTS.switchedOn : CAPTURE_TEXTS.switchedOff);
      if (on) this.deps.storage.writeText(AGENT_OK_KEY, '1');
    } catch (e) {
      this.deps.toast(errorText(e));
    }
  }

  async importHistory(): Promise<void> {
    if (this.importing) return;
    this.importing = true;
    try {
      const notes = await this.deps.client.agentImportHistory();
      await this.refresh();
      this.deps.refreshVault();
      this.deps.toast(importedToast(notes.length));
    } catch (e) {
      this.deps.toast(errorText(e));
    } finally {
      this.importing = false;
    }
  }
}

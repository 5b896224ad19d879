// One first-in-first-out queue of native work per open document: its edit
// batches, its saves, and the renames, moves and deletions of its file.
// Each step waits for the one before. A step reads the document's path when
// it runs, so work queued behind a rename goes to the new path. Batches are
// the exception: the native side serves the document commands in the order
// they were sent, so a batch behind nothing but batches is sent at once,
// without waiting for the answer to the one before.
//
// A rejected batch leaves the native text unknown. Until it is put right,
// nothing more is sent against it: the next step first replaces the whole
// native text with the page's, and the batches that text already holds are
// dropped.

import type { Edit, OpenPayload } from '../ipc/commands.ts';
import { isUnder } from './paths.ts';

export interface QueueNative {
  docEdit(path: string, edits: Edit[]): Promise<unknown>;
  /** A fresh `doc_open` (never shared with an older request): the native text as it stands now. */
  docText(path: string): Promise<Pick<OpenPayload, 'text'>>;
}

interface Handle {
  path: string;
  /** Settles (never rejects) when the last queued step has ended. */
  tail: Promise<void>;
  /** Steps queued and not yet ended. */
  pending: number;
  /** Of those, the steps that wait for the ones before them (all but batches sent at once). */
  waiting: number;
  /** A batch was rejected: the native text may differ from the page's. */
  diverged: boolean;
  /** Batches numbered up to this one are already in the native text. */
  coveredUpTo: number;
  /** Closed natively: dropped once its queue is empty. */
  closed: boolean;
}

export class DocumentQueues {
  private readonly handles = new Map<string, Handle>();
  private batchCount = 0;

  /**
   * `latestText` answers the page's text of a document: the editor's for the
   * current one, the text cache's for the others.
   */
  constructor(
    private readonly native: QueueNative,
    private readonly latestText: (path: string) => string,
  ) {}

  private handle(path: string): Handle {
    let h = this.handles.get(path);
    if (!h) {
      h = { path, tail: Promise.resolve(), pending: 0, waiting: 0, diverged: false, coveredUpTo: 0, closed: false };
      this.handles.set(path, h);
    }
    h.closed = false;
    return h;
  }

  private affected(path: string, folder: boolean): Handle[] {
    if (!folder) return this.handles.has(path) ? [this.handles.get(path)!] : [];
    return [...this.handles.values()].filter((h) => isUnder(h.path, path));
  }

  /** Puts the native text right again when a batch was rejected. */
  private async resync(h: Handle): Promise<void> {
    if (!h.diverged) return;
    const covered = this.batchCount;
    const text = this.latestText(h.path);
    const native = await this.native.docText(h.path);
    await this.native.docEdit(h.path, [{ start: 0, end: native.text.length, insert: text }]);
    h.diverged = false;
    h.coveredUpTo = covered;
  }

  /** Runs `step` after every step queued before it on each of `handles` (at once, when `now`). */
  private enqueue<T>(handles: Handle[], step: () => Promise<T>, now = false): Promise<T> {
    const run = now ? step() : Promise.all(handles.map((h) => h.tail)).then(step);
    const ended = run.then(
      () => {},
      () => {},
    );
    for (const h of handles) {
      h.pending++;
      if (!now) h.waiting++;
      h.tail = Promise.all([h.tail, ended]).then(() => {
        if (!now) h.waiting--;
        if (--h.pending === 0 && h.closed && this.handles.get(h.path) === h) this.handles.delete(h.path);
      });
    }
    return run;
  }

  /** Sends one batch in its turn. Rejects with the native text when that batch failed. */
  edit(path: string, edits: Edit[]): Promise<void> {
    const h = this.handle(path);
    const n = ++this.batchCount;
    const send = async () => {
      try {
        await this.native.docEdit(h.path, edits);
      } catch (e) {
        // A batch that left before an earlier one was refused is put right by the same repair.
        const known = h.diverged;
        h.diverged = true;
        if (!known) throw e;
      }
    };
    if (h.waiting === 0 && !h.diverged) return this.enqueue([h], send, true);
    return this.enqueue([h], async () => {
      await this.resync(h);
      if (n > h.coveredUpTo) await send();
    });
  }

  /**
   * Runs a step on one document (or, for a folder, on every document under
   * it) once their queued work has ended, holding back work queued later
   * until it has ended too. With `syncFirst` the native text is put right
   * first (a save must write the page's text).
   */
  run<T>(path: string, step: (path: string) => Promise<T>, options: { folder?: boolean; syncFirst?: boolean } = {}): Promise<T> {
    const folder = options.folder ?? false;
    const handles = folder ? this.affected(path, true) : [this.handle(path)];
    return this.enqueue(handles, async () => {
      if (options.syncFirst) for (const h of handles) await this.resync(h);
      return step(folder ? path : handles[0]!.path);
    });
  }

  /** The documents at `from` (or under the folder `from`) are now at `to`. */
  rekey(from: string, to: string, folder: boolean): void {
    for (const h of this.affected(from, folder)) {
      this.handles.delete(h.path);
      h.path = to + h.path.slice(from.length);
      this.handles.set(h.path, h);
    }
  }

  /** The document was closed natively: its queue goes once it is empty, and a reopened one starts in step. */
  forget(path: string, folder = false): void {
    for (const h of this.affected(path, folder)) {
      h.closed = true;
      h.diverged = false;
      if (h.pending === 0) this.handles.delete(h.path);
    }
  }

  /** True while work for the document is queued or running. */
  busy(path: string): boolean {
    return (this.handles.get(path)?.pending ?? 0) > 0;
  }

  /** Settles once everything queued so far, for every document, has ended. */
  async settled(): Promise<void> {
    await Promise.all([...this.handles.values()].map((h) => h.tail));
  }
}

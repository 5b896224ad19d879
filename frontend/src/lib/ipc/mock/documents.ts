// The mock's open documents: the text, edit batches applied to it with the
// engine's rules and texts, and a block list with stable ids. Blocks are
// the text's paragraphs (runs of lines between blank lines), rendered as
// escaped text: enough for the front-end's merge and patching, not Markdown.

import type { Block, BlocksUpdated, Edit, EditAnswer } from '../commands.ts';

const utf8 = new TextEncoder();

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function renderBlock(source: string): string {
  const heading = /^(#{1,6})\s+(.*)$/.exec(source);
  if (heading) return `<h${heading[1]!.length}>${escapeHtml(heading[2]!.trim())}</h${heading[1]!.length}>`;
  return `<p>${escapeHtml(source).replace(/\n/g, '<br>')}</p>`;
}

interface Source {
  start: number;
  end: number;
  line: number;
  text: string;
}

/** The paragraphs of a text, with UTF-8 byte offsets and 1-based lines. */
export function splitBlocks(text: string): Source[] {
  const out: Source[] = [];
  const lines = text.split('\n');
  let offset = 0;
  let current: Source | null = null;
  lines.forEach((lineText, i) => {
    const bytes = utf8.encode(lineText).length;
    if (lineText.trim() === '') {
      current = null;
    } else if (current) {
      current.text += '\n' + lineText;
      current.end = offset + bytes;
    } else {
      current = { start: offset, end: offset + bytes, line: i + 1, text: lineText };
      out.push(current);
    }
    offset += bytes + 1;
  });
  return out;
}

export class EditError extends Error {}

/** Applies a batch with the engine's order check first, then each edit's range check. */
export function applyEdits(text: string, edits: Edit[]): string {
  for (let i = 1; i < edits.length; i++) {
    if (edits[i]!.end > edits[i - 1]!.start) throw new EditError('编辑批次必须按 start 降序且互不重叠');
  }
  for (const e of edits) {
    if (e.start > e.end || e.end > text.length) {
      throw new EditError(`编辑位置越界: ${e.start}..${e.end}，文档 UTF-16 长度 ${text.length}`);
    }
  }
  let out = text;
  for (const e of edits) out = out.slice(0, e.start) + e.insert + out.slice(e.end);
  return out;
}

interface ShownBlock extends Source {
  id: number;
  html: string;
}

export class MockDocument {
  text: string;
  /** The file's text as last read or written: a save refuses a file that differs. */
  onDisk: string;
  private blocks: ShownBlock[] = [];
  private nextId = 0;

  constructor(
    public path: string,
    text: string,
  ) {
    this.text = text;
    this.onDisk = text;
    this.render();
  }

  /** Re-splits the text; blocks whose source is unchanged keep their id. Answers the changed ids. */
  private render(): number[] {
    const old = new Map<string, ShownBlock[]>();
    for (const b of this.blocks) old.set(b.text, [...(old.get(b.text) ?? []), b]);
    const changed: number[] = [];
    this.blocks = splitBlocks(this.text).map((s) => {
      const kept = old.get(s.text)?.shift();
      if (kept) return { ...s, id: kept.id, html: kept.html };
      const id = this.nextId++;
      changed.push(id);
      return { ...s, id, html: renderBlock(s.text) };
    });
    return changed;
  }

  allBlocks(): Block[] {
    return this.blocks.map(({ id, start, end, line, html }) => ({ id, start, end, line, html }));
  }

  /** Applies one batch; answers the engine's answer and the event's stretch of the list. */
  edit(edits: Edit[]): { answer: EditAnswer; update: Omit<BlocksUpdated, 'path' | 'full'> } {
    const before = this.allBlocks();
    this.text = applyEdits(this.text, edits);
    const changed = new Set(this.render());
    const after = this.blocks.map(({ id, start, end, line, html }) => ({ id, start, end, line, html: changed.has(id) ? html : null }));
    const update = replacedStretch(before, after);
    return { answer: { full: false, dirty: update.blocks.filter((b) => b.html !== null).map((b) => b.id) }, update };
  }
}

/**
 * The stretch of `after` that differs from `before`: outside it the blocks
 * are the same, those after it moved by one byte and one line shift. A
 * block re-rendered is always inside it (its HTML travels).
 */
export function replacedStretch(before: readonly Block[], after: readonly Block[]): Omit<BlocksUpdated, 'path' | 'full'> {
  const same = (a: Block, b: Block, shift: number, lineShift: number) =>
    a.id === b.id && b.html === null && a.start + shift === b.start && a.end + shift === b.end && a.line + lineShift === b.line;
  let from = 0;
  while (from < before.length && from < after.length && same(before[from]!, after[from]!, 0, 0)) from++;
  let tail = 0;
  let shift = 0;
  let lineShift = 0;
  if (before.length > from && after.length > from) {
    const a = before[before.length - 1]!;
    const b = after[after.length - 1]!;
    shift = b.start - a.start;
    lineShift = b.line - a.line;
    while (
      tail < before.length - from &&
      tail < after.length - from &&
      same(before[before.length - 1 - tail]!, after[after.length - 1 - tail]!, shift, lineShift)
    ) {
      tail++;
    }
  }
  if (tail === 0) shift = lineShift = 0;
  return { from, to: before.length - tail, blocks: after.slice(from, after.length - tail), shift, lineShift };
}

// Exporting the current note: the payload from the live preview, then
// doc_export, then the toast with where it went.

import type { ExportBlock, ExportResult } from '../ipc/commands.ts';
import type { ExportRequest } from '../ipc/client.ts';
import { exportedToast } from './frame.ts';

export interface ExportPayload {
  pageCss: string;
  blocks: ExportBlock[];
}

export interface ExportContext {
  path: string;
  /** Empty: web page; "swiss-deck": slide deck. */
  exportTheme: string;
  exportDir: string;
  /** The preview style of the document and its catalogue name. */
  style: { id: string; name: string };
  /** Makes the preview draw every block and waits one rendering turn. */
  flushPreview: () => Promise<void>;
  buildExportPayload: (styleId: string) => Promise<ExportPayload>;
  docExport: (request: ExportRequest) => Promise<ExportResult>;
  toast: (text: string) => void;
  fail: (reason: unknown) => void;
}

export async function exportCurrent(c: ExportContext): Promise<void> {
  const deck = c.exportTheme === 'swiss-deck';
  const styleId = deck ? '' : c.style.id;
  try {
    await c.flushPreview();
    const payload = await c.buildExportPayload(styleId);
    const result = await c.docExport({
      path: c.path,
      styleId,
      pageCss: payload.pageCss,
      styleName: deck ? '' : c.style.name,
      blocks: payload.blocks,
      dir: c.exportDir,
      theme: c.exportTheme,
    });
    c.toast(exportedToast(result.path, result.bytes, result.warnings.length));
  } catch (e) {
    c.fail(e);
  }
}

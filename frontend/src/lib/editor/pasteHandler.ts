import { Prec, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { convertPaste } from './pasteConvert.ts';
import { replaceMainSelection } from './replaceSelection.ts';

/** Stores an image's base64 bytes in the workspace; answers its workspace-relative path. */
export type SaveImage = (data: string, mime: string) => Promise<string>;

/** The clipboard's image as base64 PNG, or null when it holds none. */
export type ReadClipboardImage = () => Promise<string | null>;

export interface PasteHandlerOptions {
  getSmartPasteCode?: () => boolean;
  saveImage: SaveImage;
  /** Asked when a paste carries no flavour the editor can use. */
  readClipboardImage?: ReadClipboardImage;
  onImagePaste?: () => void;
  onToast?: (message: string) => void;
}

// Shared by every editor of the page, so two uploads never share a placeholder.
let uploadSeq = 0;

function readBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(new Error('FileReader 失败'));
    reader.readAsDataURL(file);
  });
}

/** Swaps the first occurrence of `find` for `replacement`; false when the user removed it meanwhile. */
function replaceFirst(view: EditorView, find: string, replacement: string): boolean {
  // Once per finished upload, not per keystroke: reading the text whole is fine here.
  const at = view.state.doc.toString().indexOf(find);
  if (at < 0) return false;
  view.dispatch({ changes: { from: at, to: at + find.length, insert: replacement } });
  return true;
}

/**
 * Stores one pasted image: a placeholder shows at once and is swapped for the
 * image link when the store answers, or for a failure marker with a toast.
 */
export async function pasteImage(
  file: File | ReadClipboardImage,
  view: EditorView,
  saveImage: SaveImage,
  onImagePaste?: () => void,
  onToast?: (message: string) => void,
): Promise<void> {
  uploadSeq += 1;
  const placeholder = `![上传中…](uploading-${uploadSeq})`;
  replaceMainSelection(view, placeholder, 'input.paste');
  try {
    const fromClipboard = typeof file === 'function';
    const data = fromClipboard ? await file() : await readBase64(file);
    if (data === null) {
      // The clipboard held nothing the editor can paste after all.
      replaceFirst(view, placeholder, '');
      return;
    }
    const rel = await saveImage(data, fromClipboard ? 'image/png' : file.type || 'image/png');
    if (replaceFirst(view, placeholder, `![图片](${rel})`)) onImagePaste?.();
  } catch {
    replaceFirst(view, placeholder, '![上传失败]()');
    onToast?.('图片保存失败');
  }
}

/**
 * Whether a paste brings text. The web view may list no types for a text the
 * X clipboard offers while still handing it over when asked, so ask.
 */
function carriesText(data: DataTransfer | null): boolean {
  if (!data) return false;
  return data.types.some((t) => t.startsWith('text/')) || data.getData('text/plain') !== '' || data.getData('text/html') !== '';
}

/** Ctrl+Shift+V (Cmd+Shift+V): paste the text as it is. */
function isPlainPasteKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && event.key.toLowerCase() === 'v';
}

/**
 * Runs before every other paste handler, the Markdown support's link paste
 * included: a read-only text takes no paste, and a plain paste inserts the
 * clipboard's plain text unconverted. The web view pastes on the key's
 * default action, within the task of its keydown; the mark lasts that task.
 */
function pasteGuard(): Extension {
  let plainPaste = false;
  return Prec.highest(
    EditorView.domEventHandlers({
      keydown: (event) => {
        if (!isPlainPasteKey(event)) return false;
        plainPaste = true;
        setTimeout(() => (plainPaste = false));
        return false;
      },
      paste: (event, view) => {
        const plain = plainPaste;
        plainPaste = false;
        if (view.state.readOnly) {
          event.preventDefault();
          return true;
        }
        if (!plain) return false;
        const text = event.clipboardData?.getData('text/plain') ?? '';
        if (text) replaceMainSelection(view, text, 'input.paste');
        event.preventDefault();
        return true;
      },
    }),
  );
}

/** The editor's own paste handling: images, HTML, URLs over a selection, code; plain paste as it is. */
export function pasteHandler(options: PasteHandlerOptions): Extension {
  return [
    pasteGuard(),
    EditorView.domEventHandlers({
      paste: (event, view) => {
        const files = event.clipboardData?.files;
        const image = files ? Array.from(files).find((f) => f.type.startsWith('image/')) : undefined;
        if (image) {
          void pasteImage(image, view, options.saveImage, options.onImagePaste, options.onToast);
          event.preventDefault();
          return true;
        }
        if (options.readClipboardImage && !carriesText(event.clipboardData)) {
          // The web view hands a pasted image over as nothing at all: read it natively.
          void pasteImage(options.readClipboardImage, view, options.saveImage, options.onImagePaste, options.onToast);
          event.preventDefault();
          return true;
        }
        const markdown = convertPaste(view, event, { smartPasteCode: options.getSmartPasteCode?.() });
        if (markdown === null) return false;
        replaceMainSelection(view, markdown, 'input.paste');
        event.preventDefault();
        return true;
      },
    }),
  ];
}

import TurndownService from 'turndown';
import type { EditorView } from '@codemirror/view';
import { looksLikeCode } from './pasteClassify.ts';

// What a paste of HTML or plain text becomes in the Markdown source.

/** Removes what Word and other Office programs put around the content: conditional comments, XML heads, meta, link and style elements, mso- styles, empty classes. */
export function cleanOfficeHtml(html: string): string {
  return html
    .replace(/<!--\[if[\s\S]*?endif\]-->/gi, '')
    .replace(/<\?xml[\s\S]*?\?>/gi, '')
    .replace(/<(?:meta|link)\b[^>]*>/gi, '')
    .replace(/<style\b[^>]*>[\s\S]*?<\/style\s*>/gi, '')
    .replace(/\sstyle\s*=\s*(?:"([^"]*)"|'([^']*)')/gi, (_all, dq: string | undefined, sq: string | undefined) => {
      const kept = (dq ?? sq ?? '')
        .split(';')
        .filter((decl) => !/^\s*mso-/i.test(decl))
        .join(';')
        .replace(/^[\s;]+|[\s;]+$/g, '');
      if (!kept) return '';
      const quote = dq !== undefined ? '"' : "'";
      return ` style=${quote}${kept}${quote}`;
    })
    .replace(/\sclass\s*=\s*(?:""|'')/gi, '');
}

/** The language named by a `language-xxx` class on a pre's code element, else on the pre itself. */
function fenceLanguage(pre: HTMLElement): string {
  const code = pre.querySelector('code');
  const cls = code?.getAttribute('class') || pre.getAttribute('class') || '';
  return /language-(\w+)/.exec(cls)?.[1] ?? '';
}

function makeConverter(): TurndownService {
  const td = new TurndownService({
    headingStyle: 'atx',
    codeBlockStyle: 'fenced',
    bulletListMarker: '-',
    emDelimiter: '*',
    strongDelimiter: '**',
    hr: '---',
  });
  // Rules added later are tried first, so they override the standard ones.
  td.addRule('wordStrip', {
    filter: (node) =>
      node.nodeName === 'IFRAME' || node.nodeName === 'NOSCRIPT' || /^mso/i.test(node.getAttribute('class') ?? ''),
    replacement: (_content, node) => {
      if (node.nodeName === 'IFRAME' || node.nodeName === 'NOSCRIPT') return '';
      const text = (node.textContent ?? '').replace(/\s+/g, ' ').trim();
      // A Word paragraph stays a paragraph of its own (turndown marks block elements).
      return (node as { isBlock?: boolean }).isBlock ? `\n\n${text}\n\n` : text;
    },
  });
  td.addRule('wordEmptySpan', {
    filter: (node) =>
      node.nodeName === 'SPAN' && /mso-/i.test(node.getAttribute('style') ?? '') && !(node.textContent ?? '').trim(),
    replacement: () => '',
  });
  td.addRule('preBlock', {
    filter: 'pre',
    // The element's own text: code is taken as it stands, never escaped.
    replacement: (_content, node) => {
      const code = (node.textContent ?? '').replace(/\n$/, '');
      return `\n\`\`\`${fenceLanguage(node as HTMLElement)}\n${code}\n\`\`\`\n`;
    },
  });
  return td;
}

let converter: TurndownService | null = null;

/** Markdown for a piece of HTML (Office HTML cleaned first), trimmed. */
export function htmlToMarkdown(html: string): string {
  converter ??= makeConverter();
  const source = /mso-|urn:schemas-microsoft-com/i.test(html) ? cleanOfficeHtml(html) : html;
  // Parsed as a document of its own: clipboard HTML is often a whole page
  // with head and body, which would not nest inside turndown's wrapper. The
  // parsed document is inert: no script runs, nothing loads.
  const body = new DOMParser().parseFromString(source, 'text/html').body;
  // The web view writes the spaces next to tags as no-break spaces when it
  // copies HTML; in Markdown they are plain spaces.
  return converter.turndown(body).replace(/\u00a0/g, ' ').trim();
}

export function isSingleUrl(text: string): boolean {
  return /^https?:\/\/\S+$/.test(text);
}

export interface PasteOptions {
  smartPasteCode?: boolean;
}

const fenced = (code: string) => `\n\`\`\`\n${code}\n\`\`\`\n`;

/** The Markdown a paste should insert, or null to let the editor paste the plain text. */
export function convertPaste(view: EditorView, event: ClipboardEvent, options: PasteOptions): string | null {
  const data = event.clipboardData;
  if (!data) return null;
  const html = data.getData('text/html');
  if (html.trim()) {
    const markdown = htmlToMarkdown(html);
    if (markdown) return markdown;
  }
  const text = data.getData('text/plain');
  const { main } = view.state.selection;
  const url = text.trim();
  if (!main.empty && isSingleUrl(url)) return `[${view.state.sliceDoc(main.from, main.to)}](${url})`;
  // Code is fenced only while the switch is on; off, plain text is pasted as it is.
  if (text && !html && (options.smartPasteCode ?? true) && looksLikeCode(text)) return fenced(text);
  return null;
}

// Vite plugins that finish the two host pages: the reading-font link of
// index.html and privacy.html filled in from its settings.

import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';

const READING_FONT_PATH = '/npm/lxgw-wenkai-webfont@1.7.0/style.css';
const READING_FONT_MARK = '<!--reading-font-->';

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * Puts the reading-font stylesheet link where index.html marks it, or
 * drops the mark when no origin is set.
 */
export function readingFontLink(origin: string) {
  const link = origin ? `<link rel="stylesheet" href="${origin}${READING_FONT_PATH}" />` : '';
  return {
    name: 'quillnest-reading-font',
    transformIndexHtml: {
      order: 'pre' as const,
      handler(html: string): string {
        if (!html.includes(READING_FONT_MARK)) throw new Error(`index.html lacks ${READING_FONT_MARK}`);
        return html.replace(READING_FONT_MARK, link);
      },
    },
  } satisfies Plugin;
}

/**
 * Fills {{name}} fields of a page template from `values`; every field
 * must be known, so a typo fails the build instead of shipping braces.
 */
export function fillTemplate(template: string, values: Record<string, string>): string {
  return template.replace(/\{\{(\w+)\}\}/g, (_, name: string) => {
    const value = values[name];
    if (value === undefined) throw new Error(`unknown template field {{${name}}}`);
    return escapeHtml(value);
  });
}

/** Emits privacy.html from its template, and serves it on the dev server. */
export function privacyPage(templateFile: URL, values: Record<string, string>): Plugin {
  const render = () => fillTemplate(readFileSync(templateFile, 'utf8'), values);
  return {
    name: 'quillnest-privacy-page',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'privacy.html', source: render() });
    },
    configureServer(server) {
      server.middlewares.use('/privacy.html', (_req, res) => {
        res.setHeader('Content-Type', 'text/html; charset=utf-8');
        res.end(render());
      });
    },
  };
}

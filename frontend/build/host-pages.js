// Vite plugins that finish the two host pages: the reading-font link of
// index.html and privacy.html filled in from its settings.

import { readFileSync } from 'node:fs';

const READING_FONT_PATH = '/npm/lxgw-wenkai-webfont@1.7.0/style.css';
const READING_FONT_MARK = '<!--reading-font-->';

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * Puts the reading-font stylesheet link where index.html marks it, or
 * drops the mark when no origin is set.
 * @param {string} origin
 */
export function readingFontLink(origin) {
  const link = origin ? `<link rel="stylesheet" href="${origin}${READING_FONT_PATH}" />` : '';
  return {
    name: 'quillnest-reading-font',
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        if (!html.includes(READING_FONT_MARK)) throw new Error(`index.html lacks ${READING_FONT_MARK}`);
        return html.replace(READING_FONT_MARK, link);
      },
    },
  };
}

/**
 * Fills {{name}} fields of a page template from `values`; every field
 * must be known, so a typo fails the build instead of shipping braces.
 * @param {string} template
 * @param {Record<string, string>} values
 */
export function fillTemplate(template, values) {
  return template.replace(/\{\{(\w+)\}\}/g, (_, name) => {
    if (!(name in values)) throw new Error(`unknown template field {{${name}}}`);
    return escapeHtml(values[name]);
  });
}

/**
 * Emits privacy.html from its template, and serves it on the dev server.
 * @param {URL} templateFile
 * @param {Record<string, string>} values
 */
export function privacyPage(templateFile, values) {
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

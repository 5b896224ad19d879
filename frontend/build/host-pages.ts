// The Vite plugin that emits privacy.html filled in from its settings.

import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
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

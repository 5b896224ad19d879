// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { buildExportPayload, PREVIEW_NOT_READY } from './buildExportPayload.ts';

describe('buildExportPayload', () => {
  beforeEach(() => {
    document.head.innerHTML = '<style>article.measure p{margin:0 0 1em}#app{display:grid}</style>';
    document.body.innerHTML = '';
  });

  it('takes each block\'s inner HTML in order and the page CSS without math', async () => {
    document.body.innerHTML =
      '<article class="measure pv-github"><div class="md-block" data-line="1"><h1>一</h1></div><div class="md-block"><p>二 <img src="data:image/png;base64,AA=="></p></div></article>';
    const payload = await buildExportPayload('github');
    expect(payload.blocks).toEqual([{ html: '<h1>一</h1>' }, { html: '<p>二 <img src="data:image/png;base64,AA=="></p>' }]);
    expect(payload.pageCss).toContain('article.measure p');
    expect(payload.pageCss).not.toContain('#app');
    expect(payload.pageCss.endsWith('\n')).toBe(true);
  });

  it.each([
    ['no preview', ''],
    ['an empty preview', '<article class="measure"></article>'],
  ])('fails on %s', async (_, html) => {
    document.body.innerHTML = html;
    await expect(buildExportPayload('')).rejects.toThrow(PREVIEW_NOT_READY);
  });
});

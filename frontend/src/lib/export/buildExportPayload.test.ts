// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { buildExportPayload, imagesSettled, PREVIEW_NOT_READY } from './buildExportPayload.ts';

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

  it('waits for a workspace image the preview is still reading, but not for ever', async () => {
    document.body.innerHTML =
      '<article class="measure"><div class="md-block"><img class="is-loading" src="images/a.png"></div><div class="md-block"><img class="is-loading" src="https://example.test/b.png"></div></article>';
    const img = document.querySelector('img')!;
    setTimeout(() => {
      img.src = 'data:image/png;base64,AA==';
      img.classList.remove('is-loading');
    }, 50);
    const payload = await buildExportPayload('');
    expect(payload.blocks[0]?.html).toContain('data:image/png');
    img.classList.add('is-loading');
    const started = Date.now();
    await imagesSettled(document.querySelector('article')!, 100);
    expect(Date.now() - started).toBeGreaterThanOrEqual(90);
  });

  it.each([
    ['no preview', ''],
    ['an empty preview', '<article class="measure"></article>'],
  ])('fails on %s', async (_, html) => {
    document.body.innerHTML = html;
    await expect(buildExportPayload('')).rejects.toThrow(PREVIEW_NOT_READY);
  });
});

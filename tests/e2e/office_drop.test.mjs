import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { dragFiles, dragSource, recordDrops, waitForImportDone } from './drag.mjs';
import { launch, screenshotDir, screenshotScreen } from './harness.mjs';

// The sample report in every format the converter reads, from
// write_convert_samples (the legacy formats written by LibreOffice).
const samples = process.env.QUILLNEST_CONVERT_SAMPLES;

const report =
  '# 季度报告\n\n收入增长 **12%**，详见下表。\n\n- 华东\n- 华南\n\n| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n';
const slides = '## 季度报告\n\n- 华东\n- 华南\n';
const sheet = '## 收入\n\n| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n';
const expected = {
  doc: report, docx: report, docm: report, odt: report, rtf: report, epub: report,
  ppt: slides, pps: slides, pot: slides, pptx: slides, pptm: slides, ppsx: slides, ppsm: slides, odp: slides,
  xls: sheet, xlsx: sheet, xlsm: sheet, xlsb: sheet, ods: sheet,
  csv: '| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n',
  pdf: 'Quarterly report\n\nRevenue grew 12%.\n',
};

describe('office documents dropped onto the real window', () => {
  let app;
  let dir;
  let workspace;
  before(async () => {
    app = await launch();
    dir = path.join(app.home.root, 'dropped');
    workspace = path.join(app.home.root, 'Documents', 'quillnest');
    mkdirSync(dir, { recursive: true });
  });
  after(async () => {
    await app?.stop();
  });

  it('turns each of the 21 formats into its note', { skip: !dragSource || !samples }, async () => {
    const names = Object.keys(expected).map((ext) => `${ext} 报告.${ext.toUpperCase()}`);
    for (const name of names) {
      const ext = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
      copyFileSync(path.join(samples, `sample.${ext}`), path.join(dir, name));
    }
    await recordDrops(app.browser);
    await dragFiles(app.display, names.map((n) => path.join(dir, n)));
    // Six of them start LibreOffice, one after another.
    const drops = await waitForImportDone(app.browser, 300000);
    mkdirSync(screenshotDir, { recursive: true });
    await screenshotScreen(app.display, path.join(screenshotDir, 'office-drop.png'));

    const begin = drops.find(([n]) => n === 'quillnest://import-begin');
    const done = drops.find(([n]) => n === 'quillnest://import-done');
    assert.deepEqual(begin?.[1], names);
    assert.deepEqual(done?.[1], {
      opened: names.map((n) => path.join(workspace, `${n.slice(0, n.lastIndexOf('.'))}.md`)),
      archived: [],
      failed: [],
    });
    for (const [ext, markdown] of Object.entries(expected))
      assert.equal(readFileSync(path.join(workspace, `${ext} 报告.md`), 'utf8'), markdown, ext);
  });
});

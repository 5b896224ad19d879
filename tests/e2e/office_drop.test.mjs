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
// A Word document with a formula in a line and one on its own (formula.docx).
const formulaNote = '# 公式\n\n质能方程 $E=mc^{2}$ 成立，积分：\n\n$$\\int_{0}^{1}x^{2}dx=\\frac{1}{3}$$\n';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

  it('turns each of the 21 formats into its note, formulas typeset', { skip: !dragSource || !samples }, async () => {
    const reports = Object.keys(expected).map((ext) => `${ext} 报告.${ext.toUpperCase()}`);
    for (const name of reports) {
      const ext = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
      copyFileSync(path.join(samples, `sample.${ext}`), path.join(dir, name));
    }
    copyFileSync(path.join(samples, 'formula.docx'), path.join(dir, '公式.docx'));
    const names = [...reports, '公式.docx'];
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
    assert.equal(readFileSync(path.join(workspace, '公式.md'), 'utf8'), formulaNote);

    // The last note dropped is the one shown: its preview typesets the
    // formula in the line and the one on its own, neither as an error.
    const b = app.browser;
    const shown = () =>
      b.execute(() => {
        const formulas = [...document.querySelectorAll('.preview .md-math')];
        return {
          current: document.querySelector('.file-name')?.textContent,
          inline: formulas.filter((f) => f.querySelector('.katex') && !f.querySelector('.katex-display')).length,
          display: formulas.filter((f) => f.querySelector('.katex-display')).length,
          errors: document.querySelectorAll('.preview .katex-error').length,
        };
      });
    let page = await shown();
    const typeset = (s) => s.current === '公式.md' && s.inline === 1 && s.display === 1;
    for (const end = Date.now() + 20000; !typeset(page) && Date.now() < end; await sleep(100)) page = await shown();
    assert.deepEqual(page, { current: '公式.md', inline: 1, display: 1, errors: 0 });
    await screenshotScreen(app.display, path.join(screenshotDir, 'office-drop-formula.png'));
  });
});

import { describe, expect, it } from 'vitest';

import { createIpcClient } from '../ipc/client.ts';
import { MockNative } from '../ipc/mock/mockNative.ts';
import { cutContext, withinExpansion, type AiRequest } from './aiActions.ts';
import { DemoAiBackend, demoAnswer, NativeAiBackend } from './backends.ts';

const request = (action: AiRequest['action'], selection = '', custom = ''): AiRequest => ({
  action,
  selection,
  context: '',
  custom,
});

async function collect(pieces: AsyncIterable<string>): Promise<string[]> {
  const out: string[] = [];
  for await (const p of pieces) out.push(p);
  return out;
}

describe('the demo backend', () => {
  it('answers every action with its canned text', () => {
    expect(demoAnswer(request('polish', ' 一段\n\t 文字 '))).toBe(
      '【润色后】一段 文字\n\n（示例）用词更凝练，句式更平衡，读起来更顺——这里仅作交互演示，真实结果来自你配置的模型。',
    );
    expect(demoAnswer(request('continue', 'x'))).toBe(
      '\n\n（示例续写）顺着上面的意思，可以进一步展开：先点明背景，再给一两个具体例子，最后收束到你的核心观点。',
    );
    // 24 and 40 characters counted in UTF-16 units: the emoji takes two.
    const raw = '😀' + 'a'.repeat(50);
    expect(demoAnswer(request('summarize', raw))).toBe(
      `· 要点一：😀${'a'.repeat(22)}…\n· 要点二：围绕主题补充支撑论据。\n· 要点三：给出一个可落地的结论。`,
    );
    expect(demoAnswer(request('translate', raw))).toBe(`[EN] 😀${'a'.repeat(38)}… (mock translation)`);
    expect(demoAnswer(request('outline')).split('\n')).toEqual([
      '# 关于「这个主题」的发言稿大纲',
      '',
      '## 一、开场（约 30 秒）',
      '- 用一句痛点或故事抓住注意力',
      '- 点明今天要交付的 3 个价值',
      '',
      '## 二、主体（约 3 分钟）',
      '1. 背景与现状',
      '2. 核心方法 / 观点（配 1 个具体案例）',
      '3. 常见误区与应对',
      '',
      '## 三、收尾（约 30 秒）',
      '- 复述最关键的一句话',
      '- 明确的行动号召（CTA）',
    ]);
    expect(demoAnswer(request('brainstorm', '', '发布会'))).toBe(
      '围绕「发布会」的几个切入角度：\n1. 用户视角：他们最痛的点是什么？\n2. 反常识角度：行业共识里哪条可能是错的？\n' +
        '3. 数据角度：有没有一组数字能颠覆认知？\n4. 故事角度：一个具体人物如何被改变？',
    );
  });

  it('streams one code point at a time', async () => {
    const pieces = await collect(new DemoAiBackend(0).send(request('translate', '中😀')));
    expect(pieces.slice(0, 7)).toEqual(['[', 'E', 'N', ']', ' ', '中', '😀']);
    expect(pieces.join('')).toBe('[EN] 中😀… (mock translation)');
  });
});

describe('the native backend', () => {
  it('hands out the channel pieces in order, and the command failure after them', async () => {
    const mock = new MockNative();
    const backend = new NativeAiBackend(createIpcClient(() => mock));
    expect(await collect(backend.send(request('polish', '一段')))).toEqual(['【', '一段', '】']);
    mock.failNext('byok_complete', '模型请求失败（HTTP 401）：bad');
    await expect(collect(backend.send(request('polish', 'x')))).rejects.toBe('模型请求失败（HTTP 401）：bad');
    const preview = await backend.preview({ ...request('summarize', '选区'), context: 'ctx' });
    expect(preview).toEqual({ selection: '选区', context: 'ctx', contextChars: 3, total: 5, onlySelection: true });
    backend.cancel();
    expect(mock.callsOf('byok_cancel')).toHaveLength(1);
  });
});

describe('rules', () => {
  it('cuts the context and checks the expansion', () => {
    expect(cutContext('字'.repeat(2001))).toBe('字'.repeat(2000) + '…（已截断，仅取上下文摘要）');
    expect(withinExpansion(10, 'x'.repeat(31), 'polish')).toBe(false);
    expect(withinExpansion(10, 'x'.repeat(30), 'polish')).toBe(true);
    expect(withinExpansion(10, 'x'.repeat(31), 'continue')).toBe(true);
    expect(withinExpansion(0, 'x'.repeat(31), 'translate')).toBe(true);
  });
});

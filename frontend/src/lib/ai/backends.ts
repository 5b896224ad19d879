// The backends that turn an AI request into a stream of text pieces: the
// native one (the desktop program talks to the provider) and the demo one
// (canned answers while no credentials are set). Requests from the page to
// the providers themselves are not possible: the page's content security
// policy admits its own origin only, so the native side carries them.

import type { IpcClient } from '../ipc/client.ts';
import { cutContext, previewOf, type AiPreview, type AiRequest } from './aiActions.ts';

export interface AiBackend {
  preview(request: AiRequest): Promise<AiPreview>;
  verify(): Promise<void>;
  /** The answer, piece by piece, as it arrives. */
  send(request: AiRequest): AsyncGenerator<string, void, undefined>;
  cancel?(): void;
}

/** How long the native backend waits, at most, before it looks at its queue again. */
export const NATIVE_POLL_MS = 16;

export class NativeAiBackend implements AiBackend {
  constructor(private readonly ipc: IpcClient) {}

  async preview(request: AiRequest): Promise<AiPreview> {
    return previewOf(request.selection, await this.ipc.byokPreview(request));
  }

  async verify(): Promise<void> {
    await this.ipc.byokVerify();
  }

  /**
   * Pieces arrive on a channel and are queued; they are handed out in
   * arrival order. With the queue empty, the backend waits up to 16 ms
   * and looks again, woken early by the next piece or by the command
   * settling, so a piece is passed on as soon as it is there.
   */
  async *send(request: AiRequest): AsyncGenerator<string, void, undefined> {
    const queue: string[] = [];
    const command = { settled: false, failed: false, reason: undefined as unknown };
    let wake: (() => void) | null = null;
    const nudge = () => {
      wake?.();
      wake = null;
    };
    this.ipc
      .byokComplete(request, (piece) => {
        queue.push(piece);
        nudge();
      })
      .then(
        () => {},
        (reason: unknown) => {
          command.failed = true;
          command.reason = reason;
        },
      )
      .finally(() => {
        command.settled = true;
        nudge();
      });
    for (;;) {
      if (queue.length > 0) {
        yield queue.shift()!;
        continue;
      }
      if (command.settled) {
        if (command.failed) throw command.reason;
        return;
      }
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, NATIVE_POLL_MS);
        wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  }

  cancel(): void {
    this.ipc.byokCancel().catch(() => {});
  }
}

/** Every run of white space as one space, trimmed. */
function collapsed(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The demo's answer to a request. */
export function demoAnswer(request: AiRequest): string {
  const topic = request.custom || '这个主题';
  switch (request.action) {
    case 'polish':
      return `【润色后】${collapsed(request.selection)}\n\n（示例）用词更凝练，句式更平衡，读起来更顺——这里仅作交互演示，真实结果来自你配置的模型。`;
    case 'continue':
      return '\n\n（示例续写）顺着上面的意思，可以进一步展开：先点明背景，再给一两个具体例子，最后收束到你的核心观点。';
    case 'summarize':
      return `· 要点一：${request.selection.slice(0, 24)}…\n· 要点二：围绕主题补充支撑论据。\n· 要点三：给出一个可落地的结论。`;
    case 'translate':
      return `[EN] ${request.selection.slice(0, 40)}… (mock translation)`;
    case 'outline':
      return [
        `# 关于「${topic}」的发言稿大纲`,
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
      ].join('\n');
    case 'brainstorm':
      return [
        `围绕「${topic}」的几个切入角度：`,
        '1. 用户视角：他们最痛的点是什么？',
        '2. 反常识角度：行业共识里哪条可能是错的？',
        '3. 数据角度：有没有一组数字能颠覆认知？',
        '4. 故事角度：一个具体人物如何被改变？',
      ].join('\n');
  }
}

export const DEMO_PIECE_MS = 12;

export class DemoAiBackend implements AiBackend {
  constructor(private readonly pieceMs = DEMO_PIECE_MS) {}

  preview(request: AiRequest): Promise<AiPreview> {
    return Promise.resolve(previewOf(request.selection, cutContext(request.context)));
  }

  verify(): Promise<void> {
    return Promise.resolve();
  }

  /** One code point at a time. */
  async *send(request: AiRequest): AsyncGenerator<string, void, undefined> {
    for (const piece of demoAnswer(request)) {
      await new Promise((resolve) => setTimeout(resolve, this.pieceMs));
      yield piece;
    }
  }
}

export const NO_NATIVE_PATH = '此环境没有连接模型服务的原生通道';

/** Stands in for the native backend where the page runs without the desktop program. */
export const unavailableBackend: AiBackend = {
  preview: (request) => Promise.resolve(previewOf(request.selection, cutContext(request.context))),
  verify: () => Promise.reject(new Error(NO_NATIVE_PATH)),
  async *send() {
    throw new Error(NO_NATIVE_PATH);
  },
};

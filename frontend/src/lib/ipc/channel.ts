// Channels: a command argument that receives a stream of messages (the AI
// answer pieces) while the command runs.
//
// On the wire a channel argument is {"channel": id}. The native side posts
// each message as the event `quillnest://channel` with the payload
// {"channel": id, "message": …}, through the same first-in-first-out outbox
// as the command's answer, so every message reaches the page before the
// command settles. The page keeps one subscription to that event and hands
// each message to the channel registered under its id.

import type { BridgeSource, Unlisten } from './bridge.ts';

export const CHANNEL_EVENT = 'quillnest://channel';

/** The JSON form of a channel inside a command's arguments. */
export interface ChannelArg {
  channel: number;
}

export interface ChannelMessage<T = unknown> {
  channel: number;
  message: T;
}

export interface Channel {
  /** The argument to send in the command's arguments. */
  readonly arg: ChannelArg;
  /** Stops delivery; messages that arrive later for this id are dropped. */
  close(): void;
}

/** One router per bridge: a single event subscription shared by every channel. */
export function createChannels(bridge: BridgeSource) {
  const open = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  let subscription: Promise<Unlisten> | null = null;

  function route(payload: ChannelMessage): void {
    open.get(payload.channel)?.(payload.message);
  }

  function subscribe(): Promise<Unlisten> {
    subscription ??= bridge()
      .listen<ChannelMessage>(CHANNEL_EVENT, (e) => route(e.payload))
      .catch((e: unknown) => {
        subscription = null; // the next channel tries again
        throw e;
      });
    return subscription;
  }

  /**
   * Registers a channel; resolves once the page is ready to receive its
   * messages, so the command that carries it can be sent.
   */
  async function openChannel<T>(onMessage: (message: T) => void): Promise<Channel> {
    await subscribe();
    const id = nextId++;
    open.set(id, onMessage as (message: unknown) => void);
    return { arg: { channel: id }, close: () => void open.delete(id) };
  }

  /**
   * Runs one command with a fresh channel and closes the channel when the
   * command settles (its messages have all arrived by then).
   */
  async function withChannel<T, R>(onMessage: (message: T) => void, run: (arg: ChannelArg) => Promise<R>): Promise<R> {
    const channel = await openChannel(onMessage);
    try {
      return await run(channel.arg);
    } finally {
      channel.close();
    }
  }

  return { openChannel, withChannel, openCount: () => open.size };
}

export type Channels = ReturnType<typeof createChannels>;

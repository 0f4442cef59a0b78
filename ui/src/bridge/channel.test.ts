import { describe, expect, it } from 'vitest';
import { Channel, deliverChannelMessage } from './channel';

function collect() {
  const seen: unknown[] = [];
  const errors: unknown[] = [];
  const channel = new Channel<unknown>(
    (message) => seen.push(message),
    (error) => errors.push(error),
  );
  return { channel, seen, errors };
}

describe('Channel', () => {
  it('serialises as its marker text', () => {
    const { channel } = collect();
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
  });

  it('holds early messages back until the gap is filled', () => {
    const { channel, seen } = collect();
    deliverChannelMessage(channel.id, { index: 2, message: 'c' });
    deliverChannelMessage(channel.id, { index: 0, message: 'a' });
    expect(seen).toEqual(['a']);
    deliverChannelMessage(channel.id, { index: 1, message: 'b' });
    expect(seen).toEqual(['a', 'b', 'c']);
  });

  it('lets a message through that arrives after an early end marker, then unregisters', () => {
    const { channel, seen } = collect();
    deliverChannelMessage(channel.id, { index: 0, message: 'a' });
    deliverChannelMessage(channel.id, { index: 3, end: true });
    deliverChannelMessage(channel.id, { index: 1, message: 'b' });
    expect(channel.closed).toBe(false);
    deliverChannelMessage(channel.id, { index: 2, message: 'c' });
    expect(seen).toEqual(['a', 'b', 'c']);
    expect(channel.closed).toBe(true);
    deliverChannelMessage(channel.id, { index: 4, message: 'late' });
    expect(seen).toEqual(['a', 'b', 'c']);
  });

  it('ignores repeated and malformed indexes', () => {
    const { channel, seen } = collect();
    for (const index of [0, 0, -1, 1.5, Number.NaN]) deliverChannelMessage(channel.id, { index, message: index });
    expect(seen).toEqual([0]);
  });

  it('keeps delivering when the handler throws, and rethrows the error aside', () => {
    const { channel, seen, errors } = collect();
    channel.onmessage = (message) => {
      seen.push(message);
      if (message === 'a') throw new Error('boom');
    };
    deliverChannelMessage(channel.id, { index: 1, message: 'b' });
    deliverChannelMessage(channel.id, { index: 0, message: 'a' });
    expect(seen).toEqual(['a', 'b']);
    expect(errors).toHaveLength(1);
  });
});

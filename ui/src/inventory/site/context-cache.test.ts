import { describe, expect, it } from 'vitest';
import { generationLifetime } from './caches';
import { ContextCache } from './context-cache';

describe('site context caches', () => {
  it('shares one pending request, drops the oldest entry and lets a forced request through', async () => {
    let now = 0;
    let loads = 0;
    const cache = new ContextCache<number>(
      2,
      () => 1000,
      () => now,
    );
    const load = () => Promise.resolve(++loads);
    const [a, b] = await Promise.all([cache.get('a', load), cache.get('a', load)]);
    expect([a, b]).toEqual([1, 1]);
    await cache.get('b', load);
    await cache.get('c', load);
    expect(cache.peek('a')).toBeUndefined();
    expect(await cache.get('c', load)).toBe(3);
    expect(await cache.get('c', load, true)).toBe(4);
    now = 2000;
    expect(await cache.get('b', load)).toBe(5);
  });

  it('keeps a complete finished day for an hour and anything else for five minutes', () => {
    const context = {
      sourceUrl: '',
      generatedAt: '',
      retrievedAt: '',
      license: '',
      interval: 720,
      start: '2026-12-01T00:00:00Z',
      combinedWind: false,
      readings: { solar: [1, 2] },
    };
    const after = Date.parse('2026-12-02T01:00:00Z');
    expect(generationLifetime(context, after)).toBe(3_600_000);
    expect(generationLifetime({ ...context, readings: { solar: [1, null] } }, after)).toBe(300_000);
    expect(generationLifetime(context, Date.parse('2026-12-01T20:00:00Z'))).toBe(300_000);
  });
});

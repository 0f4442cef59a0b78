import { describe, expect, it, vi } from 'vitest';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../../bridge/bridge', () => ({ invoke, desktopMode: true }));

const { requestProjection } = await import('./requests');

const projection = (day: string) => ({
  day,
  sourceUrl: 'https://example.org/p',
  retrievedAt: '2026-12-02T08:00:00Z',
  interval: 15,
  areas: [{ operator: '50Hertz', values: [1, null] }],
});

describe('operator projections', () => {
  it('refuses a projection for another day', async () => {
    invoke.mockResolvedValueOnce(projection('2026-11-30'));
    await expect(requestProjection('2026-12-01', 'solar', 'betrieblich', false)).rejects.toThrow(
      'Netztransparenz returned a different UTC day.',
    );
    expect(invoke).toHaveBeenCalledWith('request_netz_projection', {
      day: '2026-12-01',
      fuel: 'solar',
      product: 'betrieblich',
    });
  });

  it('checks the reply against its schema and keeps it for five minutes', async () => {
    invoke.mockResolvedValueOnce({ ...projection('2026-12-02'), areas: [{ operator: 'TenneT', values: ['x'] }] });
    await expect(requestProjection('2026-12-02', 'solar', 'betrieblich', false)).rejects.toThrow(
      /^The reply of request_netz_projection is not valid/,
    );
    invoke.mockResolvedValueOnce(projection('2026-12-02'));
    const first = await requestProjection('2026-12-02', 'solar', 'betrieblich', false);
    expect(await requestProjection('2026-12-02', 'solar', 'betrieblich', false)).toBe(first);
    expect(invoke).toHaveBeenCalledTimes(3);
  });
});

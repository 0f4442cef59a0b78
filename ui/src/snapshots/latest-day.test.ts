import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invoke }));

const { latestCompleteElectricityDay } = await import('./latest-day');

afterEach(() => invoke.mockReset());

describe('latest complete electricity day', () => {
  it('answers the day the back end names', async () => {
    invoke.mockResolvedValue('2026-03-09');
    await expect(latestCompleteElectricityDay()).resolves.toBe('2026-03-09');
    expect(invoke).toHaveBeenCalledWith('latest_complete_electricity_day');
  });

  it.each([['2026-02-30'], [null], [20260309]])('fails on the malformed reply %j', async (reply) => {
    invoke.mockResolvedValue(reply);
    await expect(latestCompleteElectricityDay()).rejects.toThrow(
      /^The reply of latest_complete_electricity_day is not valid/,
    );
  });

  it('passes the back end sentence on as it came', async () => {
    invoke.mockRejectedValue('Electricity data is not published yet.');
    await expect(latestCompleteElectricityDay()).rejects.toBe('Electricity data is not published yet.');
  });
});

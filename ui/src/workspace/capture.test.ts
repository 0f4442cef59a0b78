import { describe, expect, it } from 'vitest';
import { captureLine } from './capture';

describe('capture line', () => {
  it.each([
    [{ capturedAt: '2026-03-04T09:05:00Z', requestedDay: '2026-03-02' }, 'Requested 2 Mar 2026 · Saved 4 Mar 2026 · 09:05 UTC'],
    [{ capturedAt: '2026-03-04T23:30:00+02:00', marketBoard: { day: '2026-03-03' } }, 'Board 3 Mar 2026 · Saved 4 Mar 2026 · 21:30 UTC'],
    [{ capturedAt: '2026-12-31T00:00:00Z' }, 'Saved 31 Dec 2026 · 00:00 UTC'],
  ])('reads %j as %s', (snapshot, line) => {
    expect(captureLine(snapshot)).toBe(line);
  });

  it('is empty without a capture', () => {
    expect(captureLine(null)).toBe('');
  });
});

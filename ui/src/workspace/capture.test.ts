import { describe, expect, it } from 'vitest';
import { captureLine } from './capture';

describe('capture line', () => {
  it.each([
    [
      { capturedAt: '2026-03-04T09:05:00Z', requestedDay: '2026-03-02' },
      'Requested 2 Mar 2026 · Saved 4 Mar 2026 · 09:05 UTC',
    ],
    [
      { capturedAt: '2026-03-04T23:30:00+02:00', marketBoard: { day: '2026-03-03' } },
      'Board 3 Mar 2026 · Saved 4 Mar 2026 · 21:30 UTC',
    ],
    [{ capturedAt: '2026-12-31T00:00:00Z' }, 'Saved 31 Dec 2026 · 00:00 UTC'],
  ])('reads %j as %s', (snapshot, line) => {
    expect(captureLine(snapshot, 'saved')).toBe(line);
  });

  it('never calls the built-in example saved', () => {
    expect(
      captureLine({ capturedAt: '2026-12-02T17:00:18.182Z', marketBoard: { day: '2026-12-01' } }, 'built-in'),
    ).toBe('Board 1 Dec 2026 · Built-in example · 2 Dec 2026 · 17:00 UTC');
  });

  it('is empty without a capture', () => {
    expect(captureLine(null, 'saved')).toBe('');
  });
});

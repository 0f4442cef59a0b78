import { describe, expect, it } from 'vitest';
import { builtInWorkspace, isBuiltInCapture, latestCaptureId } from './built-in';

describe('builtInWorkspace', () => {
  it('passes the snapshot schema with the counts of the offline example', () => {
    const workspace = builtInWorkspace();
    expect(workspace).not.toBeNull();
    const snapshot = workspace!.snapshot;
    expect(workspace!.projectId).toBe('');
    expect(workspace!.captureId).toBe('');
    expect(snapshot.requestedDay ?? null).toBeNull();
    expect(snapshot.countries).toHaveLength(32);
    expect(new Set(snapshot.countries.map((country) => country.region)).size).toBe(10);
    const board = snapshot.marketBoard!;
    expect(board.day).toBe('2026-12-01');
    expect(board.mode).toBe('stored-zones');
    expect([board.zones.length, board.countries.length, board.borders.length, board.warnings.length]).toEqual([
      42, 44, 74, 1,
    ]);
    expect(snapshot.sources.map((source) => source.key)).toEqual([
      'storage',
      'lng',
      'electricity',
      'prices',
      'generationWeek',
    ]);
    // The offline example: every source marked as sample data, so the views show their sample marks.
    expect(snapshot.sources.every((source) => source.sample)).toBe(true);
  });
});

describe('the built-in capture’s identity', () => {
  it.each([
    ['2026-12-02T17:00:18.182Z', 'disk-item-energy-capture-2026-12-02T17-00-18.182000000Z'],
    ['2026-12-02T19:00:18+02:00', 'disk-item-energy-capture-2026-12-02T17-00-18.000000000Z'],
    ['2026-12-31T23:30:00.5-01:00', 'disk-item-energy-capture-2027-01-01T00-30-00.500000000Z'],
    ['2026-12-02 17:00:18Z', null],
    ['not a time', null],
  ])('stores a latest capture of %s as %s', (capturedAt, id) => {
    expect(latestCaptureId(capturedAt)).toBe(id);
  });

  it.each([
    ['', true],
    ['disk-item-energy-capture-2026-12-02T17-00-18.182000000Z', true],
    ['disk-item-energy-capture-2026-12-02T17-00-19.182000000Z', false],
    ['disk-item-energy-capture-day-2026-12-01-2026-12-02T17-00-18.182000000Z', false],
  ])('knows %j as the built-in example: %s', (captureId, builtIn) => {
    expect(isBuiltInCapture(captureId)).toBe(builtIn);
  });
});

import { describe, expect, it } from 'vitest';
import { builtInWorkspace } from './built-in';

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
    expect([board.zones.length, board.countries.length, board.borders.length, board.warnings.length]).toEqual([42, 44, 74, 1]);
    expect(snapshot.sources.map((source) => source.key)).toEqual(['storage', 'lng', 'electricity', 'prices', 'generationWeek']);
    // The offline example: every source marked as sample data, so the views show their sample marks.
    expect(snapshot.sources.every((source) => source.sample)).toBe(true);
  });
});

import { describe, expect, it } from 'vitest';
import { assetSummary } from './asset-summary';
import { record } from './test-records';

describe('assetSummary', () => {
  it("lists a list's countries once each in the order of their names, counts its kinds, and keeps both with the list", () => {
    const assets = [
      record('wri:1', { country: 'GB' }),
      record('jrc-hydro:1', { country: 'AT' }),
      record('repd:1', { country: 'GB' }),
      record('wri:2', { country: 'DE' }),
      record('wri:3', { country: 'FR' }),
    ];
    const summary = assetSummary(assets);
    expect(summary.countries).toEqual(['AT', 'FR', 'DE', 'GB']);
    expect(Object.fromEntries(summary.kindCounts)).toEqual({ generation: 3, hydro: 1, planning: 1 });
    expect(assetSummary(assets)).toBe(summary);
    expect(assetSummary(assets.slice(1)).kindCounts.get('generation')).toBe(2);
  });
});

import { describe, expect, it } from 'vitest';
import { groupByCapacity, groupRadius, keyValues, mwText } from './capacity-groups';
import { record } from './test-records';

describe('capacity groups', () => {
  it('groups nearby sites of one layer at their capacity-weighted centre and leaves unreported sites out', () => {
    const assets = [
      record('wri-gppd:A', { capacity: { value: 300, unit: 'MW' } }),
      record('wri-gppd:B', { capacity: { value: 100, unit: 'MW' } }),
      record('emodnet-wind:P', { status: 'Planned', capacity: { value: 0, unit: 'MW' } }),
    ];
    const points = new Map<string, [number, number]>([
      ['wri-gppd:A', [10, 10]],
      ['wri-gppd:B', [14, 10]],
      ['emodnet-wind:P', [12, 10]],
    ]);
    const groups = groupByCapacity(assets, { get: (asset) => points.get(asset.id)! }, 1);
    expect(groups).toHaveLength(1);
    expect(groups[0].mw).toBe(400);
    expect(groups[0].x).toBeCloseTo(11, 9);
    expect(groups[0].members.map((asset) => asset.id)).toEqual(['wri-gppd:A', 'wri-gppd:B']);
  });

  it('sums closed plants apart from those in service, so a total never counts a closed plant', () => {
    const assets = [
      record('wri-gppd:A', { capacity: { value: 300, unit: 'MW' } }),
      record('wri-gppd:B', {
        status: 'Closed in 2019 (powerplantmatching v0.6.0)',
        capacity: { value: 2_000, unit: 'MW' },
      }),
      record('jrc-hydro:C', { status: 'Closed in 2021 (reviewed)', capacity: { value: 50, unit: 'MW' } }),
    ];
    const groups = groupByCapacity(assets, { get: () => [10, 10] }, 1);
    expect(groups.map((group) => [group.layer, group.mw])).toEqual([
      ['generation', 300],
      ['closed', 2_050],
    ]);
  });

  it('sizes the largest group at 24 px and never below 2 px', () => {
    expect(groupRadius(900, 900)).toBe(24);
    expect(groupRadius(0.001, 900)).toBe(2);
  });

  it('writes reference values in MW below 1,000 and in GW above', () => {
    expect(keyValues(3_400)).toEqual([20, 200, 3_400]);
    expect([mwText(3_400), mwText(12_500), mwText(7.25), mwText(200)]).toEqual(['3.4 GW', '13 GW', '7.3 MW', '200 MW']);
  });
});

import { describe, expect, it } from 'vitest';
import { layerPaths } from './layer-paths';
import { project } from './projection';
import { record } from './test-records';

const dot = (longitude: number, latitude: number) => {
  const [x, y] = project(longitude, latitude);
  return `M${Math.round(x * 10)} ${Math.round(y * 10)}h0`;
};

describe('layerPaths', () => {
  const assets = [
    record('wri-gppd:A', { coordinates: [10, 52] }),
    record('jrc-hydro:B', { coordinates: [8, 47] }),
    record('wri-gppd:C', { coordinates: [-3, 40] }),
  ];

  it("draws each record as a dot at its projected place in its kind's layer", () => {
    expect(layerPaths(assets)).toEqual([
      { layer: 'generation', d: dot(10, 52) + dot(-3, 40) },
      { layer: 'hydro', d: dot(8, 47) },
    ]);
  });

  it('draws closed plants in a layer of their own, and leaves planning and offshore statuses to theirs', () => {
    const closed = 'Closed in 2023 (powerplantmatching v0.6.0)';
    const listed = [
      record('wri-gppd:A', { coordinates: [10, 52], status: closed }),
      record('repd:2021Q2:1', { coordinates: [8, 47], status: closed }),
      record('emodnet-wind:20260127:pt:1', { coordinates: [-3, 40], status: closed }),
    ];
    expect(layerPaths(listed).map((path) => path.layer)).toEqual(['closed', 'planning', 'generation']);
  });

  it('keeps the paths of a whole list, and makes them afresh for another list or without grouped records', () => {
    expect(layerPaths(assets)).toBe(layerPaths(assets));
    expect(layerPaths([...assets])).not.toBe(layerPaths(assets));
    expect(layerPaths(assets, new Set(['wri-gppd:A', 'jrc-hydro:B']))).toEqual([
      { layer: 'generation', d: dot(-3, 40) },
    ]);
    expect(layerPaths(assets)).toHaveLength(2);
  });
});

import { describe, expect, it } from 'vitest';
import { markerLayers } from './marker-layers';
import { project } from './projection';
import { record } from './test-records';

const at = (longitude: number, latitude: number) => [...project(longitude, latitude)].map(Math.fround);
const points = (layer: { points: Float32Array }) => [...layer.points];

describe('markerLayers', () => {
  const assets = [
    record('wri-gppd:A', { coordinates: [10, 52] }),
    record('jrc-hydro:B', { coordinates: [8, 47] }),
    record('wri-gppd:C', { coordinates: [-3, 40] }),
  ];

  it("places each record's dot at its projected place in its kind's layer", () => {
    const layers = markerLayers(assets);
    expect(layers.map((layer) => layer.layer)).toEqual(['generation', 'hydro']);
    expect(points(layers[0])).toEqual([...at(10, 52), ...at(-3, 40)]);
    expect(points(layers[1])).toEqual(at(8, 47));
  });

  it('draws closed plants in a layer of their own, and leaves planning and offshore statuses to theirs', () => {
    const closed = 'Closed in 2023 (powerplantmatching v0.6.0)';
    const listed = [
      record('wri-gppd:A', { coordinates: [10, 52], status: closed }),
      record('repd:2021Q2:1', { coordinates: [8, 47], status: closed }),
      record('emodnet-wind:20260127:pt:1', { coordinates: [-3, 40], status: closed }),
    ];
    expect(markerLayers(listed).map((layer) => layer.layer)).toEqual(['closed', 'planning', 'generation']);
  });

  it('keeps the layers of a whole list, and makes them afresh for another list or without grouped records', () => {
    expect(markerLayers(assets)).toBe(markerLayers(assets));
    expect(markerLayers([...assets])).not.toBe(markerLayers(assets));
    const left = markerLayers(assets, new Set(['wri-gppd:A', 'jrc-hydro:B']));
    expect(left.map((layer) => [layer.layer, points(layer)])).toEqual([['generation', at(-3, 40)]]);
    expect(markerLayers(assets)).toHaveLength(2);
  });
});

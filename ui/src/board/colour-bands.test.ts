import { describe, expect, it } from 'vitest';
import { bandOf, colourBands, palettes, scaleDecimals } from './colour-bands';

const bounds = (values: number[]) => colourBands(values, palettes.price).bands.map((band) => [band.lower, band.upper]);

describe('colour bands', () => {
  it('puts equal values in one band and keeps whole-number bounds over a range of 30', () => {
    const scale = colourBands([10, 10, 20, 30, 40], palettes.price);
    expect(scale.step).toBe(1);
    expect(bounds([40, 10, 30, 10, 20])).toEqual([
      [10, 20],
      [20, 30],
      [30, 40],
      [40, 41],
    ]);
    expect(bandOf(scale, 10)).toBe(scale.bands[0]);
    expect(bandOf(scale, 40)).toBe(scale.bands[3]);
    expect(scale.bands.map((band) => band.swatch.fill)).toEqual(['#25285e', '#523a9c', '#df5d6c', '#f8a877']);
  });

  // A few values whose largest sits on a round step: no band of one number beside one ending on it.
  it.each([
    [
      [70, 80],
      [
        [70, 80],
        [80, 81],
      ],
    ],
    [
      [70, 75, 80],
      [
        [70, 75],
        [75, 80],
        [80, 81],
      ],
    ],
    [
      [1.2, 1.5, 2],
      [
        [1.2, 1.5],
        [1.5, 2],
        [2, 2.01],
      ],
    ],
    [
      [70, 80.5],
      [
        [70, 80],
        [80, 81],
      ],
    ],
  ])('bands %j as %j', (values, expected) => {
    expect(bounds(values)).toEqual(expected);
    const scale = colourBands(values, palettes.price);
    // Each of these values keeps a band of its own, in order.
    expect(values.map((value) => scale.bands.indexOf(bandOf(scale, value)!))).toEqual(values.map((_, index) => index));
  });

  it('gives one value one band in the middle colour and two-decimal labels', () => {
    const scale = colourBands([42.5, 42.5], palettes.renewables);
    expect(scale.bands).toHaveLength(1);
    expect(scale.bands[0]).toMatchObject({ lower: 42.5, upper: 42.5, swatch: palettes.renewables[2] });
    expect(scaleDecimals(scale)).toBe(2);
  });

  it('steps a range under 5 by a tenth of its magnitude', () => {
    const scale = colourBands([1.23, 1.5, 2.9, 3.1], palettes.price);
    expect(scale.step).toBeCloseTo(0.1);
    expect(scale.decimals).toBe(1);
    expect(scale.bands[0].lower).toBe(1.2);
    expect(scale.bands[scale.bands.length - 1]).toMatchObject({ lower: 3.1, upper: 3.2 });
    for (const value of [1.23, 1.5, 2.9, 3.1]) expect(bandOf(scale, value)).not.toBeNull();
  });

  it('reads −0 as 0 and has no bands without values', () => {
    const scale = colourBands([-0, 0, 5], palettes.spread);
    expect(Object.is(scale.min, 0)).toBe(true);
    expect(bandOf(scale, -0)).toBe(scale.bands[0]);
    expect(colourBands([], palettes.price)).toMatchObject({ bands: [], step: 1 });
  });

  it('never makes more bands than the palette holds', () => {
    const scale = colourBands(
      Array.from({ length: 30 }, (_, index) => index * 3),
      palettes.spread,
    );
    expect(scale.bands).toHaveLength(3);
    expect(scale.bands.map((band) => band.swatch.fill)).toEqual(palettes.spread.map((entry) => entry.fill));
  });
});

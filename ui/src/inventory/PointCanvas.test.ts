import { describe, expect, it } from 'vitest';
import { kindColours, phaseColours } from './kinds';
import { layerDimmed, paintPoints, type PointLayer } from './PointCanvas';

const view = { x: 100, y: 50, w: 100, h: 50 };

// Pixels of a 400 x 200 surface at `ratio`, painted with these layers at 4 pixels per map unit.
function paint(layers: PointLayer[], emphasis: string | null = null, ratio = 1) {
  const pixels = { data: new Uint8ClampedArray(400 * ratio * 200 * ratio * 4), width: 400 * ratio, height: 200 * ratio };
  paintPoints(pixels, { layers, view, scale: 4, emphasis }, ratio);
  // The colour and alpha of one pixel, or "none" where nothing is painted.
  return (x: number, y: number) => {
    const at = (y * pixels.width + x) * 4;
    const [r, g, b, a] = pixels.data.slice(at, at + 4);
    return a === 0 ? 'none' : `#${[r, g, b].map((part) => part.toString(16).padStart(2, '0')).join('')}/${a}`;
  };
}

const layer = (name: string, ...points: number[]): PointLayer => ({ layer: name, points: Float64Array.from(points) });

describe('map points on a canvas', () => {
  it('paints each dot in its layer colour at its place in the view, a 4-pixel disc with smoothed edges', () => {
    const at = paint([layer('hydro', 110, 60, 150, 80), layer('phase:Production', 120, 70)]);
    expect(at(40, 40)).toBe(`${kindColours.hydro}/255`);
    expect(at(200, 120)).toBe(`${kindColours.hydro}/255`);
    expect(at(80, 80)).toBe(`${phaseColours.Production}/255`);
    expect(at(41, 40)).toBe(`${kindColours.hydro}/255`);
    expect(at(42, 40)).toMatch(/\/([1-9]\d?|1\d\d|2[0-4]\d)$/);
    expect(at(43, 40)).toBe('none');
    expect(at(40, 44)).toBe('none');
  });

  it('leaves out dots beyond the view and keeps the part of a dot at its edge', () => {
    const at = paint([layer('hydro', 400, 80, 100, 50)]);
    expect(at(0, 0)).toBe(`${kindColours.hydro}/255`);
    expect(at(399, 120)).toBe('none');
  });

  it('paints at the device pixel ratio with the same on-screen dot size', () => {
    const at = paint([layer('hydro', 110, 60)], null, 2);
    expect(at(80, 80)).toBe(`${kindColours.hydro}/255`);
    expect(at(83, 80)).toBe(`${kindColours.hydro}/255`);
    expect(at(86, 80)).toBe('none');
  });

  it('lays a later layer over an earlier one', () => {
    const at = paint([layer('hydro', 110, 60), layer('storage', 110, 60)]);
    expect(at(40, 40)).toBe(`${kindColours.storage}/255`);
  });

  it.each([
    ['hydro', 'hydro', false],
    ['hydro', 'generation', true],
    ['phase:Production', 'generation', false],
    ['phase:Production', 'hydro', true],
    ['planning', null, false],
  ] as const)('fades layer %s when %s is pointed at: %s', (name, emphasis, faded) => {
    expect(layerDimmed(name, emphasis)).toBe(faded);
    // Two overlapping dots of one faded layer are faded once, not twice over.
    const at = paint([layer(name, 110, 60, 110.1, 60)], emphasis);
    expect(at(40, 40).split('/')[1]).toBe(faded ? '51' : '255');
  });
});

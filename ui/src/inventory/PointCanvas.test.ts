import { describe, expect, it } from 'vitest';
import { kindColours, phaseColours } from './kinds';
import { drawPoints, layerDimmed, type PointLayer } from './PointCanvas';

// A 2D context that records the dots of each fill: where, how big, in which colour and alpha.
function recordingContext() {
  const fills: { colour: string; alpha: number; dots: [number, number, number][] }[] = [];
  let dots: [number, number, number][] = [];
  const context = {
    fillStyle: '',
    globalAlpha: 1,
    setTransform: () => {},
    clearRect: () => {},
    beginPath: () => (dots = []),
    moveTo: () => {},
    arc: (x: number, y: number, radius: number) => dots.push([x, y, radius]),
    fill: () => fills.push({ colour: context.fillStyle, alpha: context.globalAlpha, dots }),
  };
  return { context: context as unknown as CanvasRenderingContext2D, fills };
}

const layers: PointLayer[] = [
  { layer: 'hydro', points: Float64Array.from([110, 60, 150, 80, 400, 80]) },
  { layer: 'phase:Production', points: Float64Array.from([120, 70]) },
];
const view = { x: 100, y: 50, w: 100, h: 50 };

describe('map points on a canvas', () => {
  it('draws each layer in its colour at the view position, and skips dots outside the view', () => {
    const { context, fills } = recordingContext();
    drawPoints(context, { layers, view, width: 400, height: 200, scale: 4, emphasis: null }, 1);
    expect(fills).toEqual([
      { colour: kindColours.hydro, alpha: 1, dots: [[40, 40, 2], [200, 120, 2]] },
      { colour: phaseColours.Production, alpha: 1, dots: [[80, 80, 2]] },
    ]);
  });

  it('draws at the device pixel ratio with the same on-screen dot size', () => {
    const { context, fills } = recordingContext();
    drawPoints(context, { layers, view, width: 400, height: 200, scale: 4, emphasis: null }, 2);
    expect(fills[0].dots).toEqual([[80, 80, 4], [400, 240, 4]]);
  });

  it.each([
    ['hydro', 'hydro', false],
    ['hydro', 'generation', true],
    ['phase:Production', 'generation', false],
    ['phase:Production', 'hydro', true],
    ['planning', null, false],
  ] as const)('fades layer %s when %s is pointed at: %s', (layer, emphasis, faded) => {
    expect(layerDimmed(layer, emphasis)).toBe(faded);
    const { context, fills } = recordingContext();
    drawPoints(context, { layers: [{ layer, points: Float64Array.from([120, 70]) }], view, width: 400, height: 200, scale: 4, emphasis }, 1);
    expect(fills[0].alpha).toBe(faded ? 0.2 : 1);
  });
});

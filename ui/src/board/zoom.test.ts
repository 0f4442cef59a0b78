import { describe, expect, it } from 'vitest';
import { effectiveScale, fitScale, minScale, parseZoom, wheelFactor, zoomAround } from './zoom';

describe('board zoom', () => {
  it.each([
    ['5', 2],
    ['0.01', 0.05],
    ['0.75', 0.75],
    ['fit', 'fit'],
    ['abc', 'auto'],
    ['', 'auto'],
    [null, 'auto'],
  ])('reads the stored zoom %s as %s', (stored, mode) => {
    expect(parseZoom(stored)).toBe(mode);
  });

  it('fits, starts and limits the scale', () => {
    const fit = fitScale({ width: 746, height: 558 }, { width: 1488, height: 1114 });
    expect(fit).toBeCloseTo(0.5);
    expect(effectiveScale('auto', fit)).toBe(0.7);
    expect(effectiveScale('fit', fit)).toBeCloseTo(0.5);
    expect(effectiveScale(1.4, fit)).toBe(1.4);
    expect(minScale(fit)).toBe(0.3);
    expect(fitScale({ width: 10000, height: 10000 }, { width: 10, height: 10 })).toBe(2);
  });

  it('zooms by the wheel and keeps the point under the pointer', () => {
    expect(wheelFactor(100, 0, 600)).toBeCloseTo(Math.exp(-0.5));
    expect(wheelFactor(3, 1, 600)).toBeCloseTo(Math.exp(-0.24));
    expect(wheelFactor(1, 2, 600)).toBeCloseTo(Math.exp(-0.6));
    const offset = zoomAround({ x: 10, y: 20 }, 1, 2, { x: 110, y: 220 });
    expect(offset).toEqual({ x: -90, y: -180 });
  });
});

import { describe, expect, it } from 'vitest';
import { europe, fitCamera, mapScale, pointAt, surfaceShare, wheelFactor, zoomAbout } from './camera';

describe('map camera', () => {
  it.each([
    [0, 0],
    [800, 500],
    [400, 250],
  ])('a wheel zoom at the surface point (%i, %i) keeps the map point under it', (px, py) => {
    const [width, height] = [800, 500];
    const before = pointAt(europe, mapScale(europe.zoom, width, height), width, height, px, py);
    const zoomed = zoomAbout(europe, wheelFactor(-240, 0, height), width, height, px, py);
    expect(zoomed.zoom).toBeGreaterThan(1);
    const after = pointAt(zoomed, mapScale(zoomed.zoom, width, height), width, height, px, py);
    expect(after[0]).toBeCloseTo(before[0], 6);
    expect(after[1]).toBeCloseTo(before[1], 6);
  });

  it('keeps the zoom between 0.6 and 24 and clamps the wheel step', () => {
    expect(zoomAbout({ ...europe, zoom: 20 }, 5, 800, 500, 0, 0).zoom).toBe(24);
    expect(zoomAbout({ ...europe, zoom: 0.7 }, 0.1, 800, 500, 0, 0).zoom).toBe(0.6);
    expect(wheelFactor(10_000, 0, 500)).toBeCloseTo(Math.exp(-0.6), 9);
    expect(wheelFactor(3, 1, 500)).toBeCloseTo(Math.exp(-48 * 0.002), 9);
  });

  it('fits one country but never beyond zoom 12', () => {
    const camera = fitCamera([[10, 52]]);
    expect(camera.zoom).toBe(12);
    expect(
      fitCamera([
        [-5, 40],
        [25, 60],
      ]).zoom,
    ).toBeLessThan(2);
  });

  it('keeps the map at least 300 px and the table its heading and two rows, as far as the height allows', () => {
    expect(surfaceShare(20, 600)).toEqual({ share: 50, min: 50, max: 80 });
    expect(surfaceShare(90, 600).share).toBe(80);
    // Too short for both: the table keeps its rows and the map the rest.
    expect(surfaceShare(5, 300)).toEqual({ share: 72, min: 72, max: 72 });
    expect(surfaceShare(50, 386)).toEqual({ share: 78, min: 78, max: 78 });
  });
});

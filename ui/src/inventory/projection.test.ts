import { describe, expect, it } from 'vitest';
import { mapProjection, project } from './projection';

describe('map projection', () => {
  it.each([
    // The centre of the projection sits at the map's centre point.
    [14, 53, 250, 220],
    // 14° E keeps x; points further north are higher up (smaller y).
    [14, 60, 250, 141.6],
    // Worked by hand: λ − λ0 = −16.2°, k ≈ 642.3.
    [-2.2, 54, 144.7, 196.8],
  ])('projects %f° E %f° N to about (%f, %f)', (longitude, latitude, x, y) => {
    const [px, py] = project(longitude, latitude);
    expect(px).toBeCloseTo(x, 0);
    expect(py).toBeCloseTo(y, 0);
  });

  it('agrees with the d3 projection the outlines are drawn with', () => {
    const d3 = mapProjection();
    for (const [longitude, latitude] of [
      [-20, 65],
      [40, 40],
      [5, 45],
      [30, 70],
    ] as const) {
      const [x, y] = d3([longitude, latitude])!;
      const [px, py] = project(longitude, latitude);
      expect(px).toBeCloseTo(x, 6);
      expect(py).toBeCloseTo(y, 6);
    }
  });
});

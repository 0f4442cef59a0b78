// The map's fixed equal-area projection of Europe: the one formula the outlines, the points and the
// labels share, so that build-time outlines and run-time points line up.
import { geoAzimuthalEqualArea, type GeoProjection } from 'd3';
import type { Asset } from './schema';

const degrees = Math.PI / 180;
const phi1 = 53 * degrees;
const lambda0 = 14 * degrees;

// The same projection as a d3 projection, for drawing outlines at build time.
export function mapProjection(): GeoProjection {
  return geoAzimuthalEqualArea().rotate([-14, -53]).scale(640).translate([250, 220]);
}

// Map units of a [longitude, latitude] point in degrees.
// Each sine and cosine is worked out once: the map projects tens of thousands of points at a time.
const sinPhi1 = Math.sin(phi1);
const cosPhi1 = Math.cos(phi1);

export function project(longitude: number, latitude: number): [number, number] {
  const lambda = longitude * degrees;
  const phi = latitude * degrees;
  const cosine = Math.cos(lambda - lambda0);
  const sinPhi = Math.sin(phi);
  const cosPhi = Math.cos(phi);
  const k = 640 * Math.sqrt(2 / Math.max(1e-12, 1 + sinPhi1 * sinPhi + cosPhi1 * cosPhi * cosine));
  return [250 + k * cosPhi * Math.sin(lambda - lambda0), 220 - k * (cosPhi1 * sinPhi - sinPhi1 * cosPhi * cosine)];
}

// Assets' points, each projected when first asked for and kept: the first paint draws its tens of
// thousands of dots without keeping a point for each.
export class AssetPoints {
  readonly #points = new WeakMap<Asset['coordinates'], [number, number]>();

  get(asset: Pick<Asset, 'coordinates'>): [number, number] {
    let point = this.#points.get(asset.coordinates);
    if (!point) this.#points.set(asset.coordinates, (point = project(asset.coordinates[0], asset.coordinates[1])));
    return point;
  }
}

// Meridians every 5° from 80° W to 100° E (0° to 76° N in 2° steps) and parallels every 5° from 5° N
// to 75° N (80° W to 80° E in 2° steps), as one path.
export function graticulePath(): string {
  const lines: [number, number][][] = [];
  for (let lon = -80; lon <= 100; lon += 5) {
    const line: [number, number][] = [];
    for (let lat = 0; lat <= 76; lat += 2) line.push(project(lon, lat));
    lines.push(line);
  }
  for (let lat = 5; lat <= 75; lat += 5) {
    const line: [number, number][] = [];
    for (let lon = -80; lon <= 80; lon += 2) line.push(project(lon, lat));
    lines.push(line);
  }
  return lines
    .map((line) => line.map(([x, y], index) => `${index ? 'L' : 'M'}${x.toFixed(1)} ${y.toFixed(1)}`).join(''))
    .join('');
}

// Country labels at fixed places (longitude, latitude).
export const labelPlaces: readonly [string, number, number][] = [
  ['RU', 39, 58],
  ['GE', 43.3, 42],
  ['IS', -19, 65],
  ['NO', 9, 62],
  ['SE', 15, 63],
  ['FI', 26, 64],
  ['EE', 25, 59],
  ['LV', 25, 57],
  ['LT', 24, 55],
  ['IE', -8, 53],
  ['GB', -2.2, 54],
  ['FR', 2.4, 46.5],
  ['ES', -3.5, 40],
  ['PT', -8.2, 39.5],
  ['DE', 10.2, 51],
  ['DK', 9.4, 56.4],
  ['IT', 12.6, 43.3],
  ['PL', 19.4, 52.3],
  ['UA', 31.4, 49],
  ['RO', 24.7, 46],
  ['GR', 22, 39.4],
  ['TR', 34, 39],
  ['AT', 14.1, 47.6],
  ['CH', 8.2, 46.8],
  ['CZ', 15.5, 49.9],
  ['HU', 19.1, 47],
  ['BE', 4.7, 50.6],
  ['NL', 5.5, 52.4],
  ['BG', 25.2, 42.7],
  ['RS', 20.7, 44],
];

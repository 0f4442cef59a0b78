import { describe, expect, it } from 'vitest';
import registry from '../../../energy/sources/data/board_registry.json';
import {
  boardHeight,
  boardWidth,
  frames,
  headerTextRects,
  labelBox,
  routeOf,
  routes,
  tiles,
  type Rect,
} from './layout';

const sorted = (values: string[]) => [...values].sort();

describe('the board layout', () => {
  it('covers exactly the registry the boards are written from', () => {
    expect(sorted(tiles.map((tile) => tile.code))).toEqual(sorted(registry.zones.map((zone) => zone.code)));
    expect(sorted(frames.map((frame) => frame.code))).toEqual(
      sorted(registry.countries.map((country) => country.code)),
    );
    expect(sorted(routes.map((route) => route.id))).toEqual(
      sorted(registry.borders.map((border) => `${border.from}--${border.to}`)),
    );
  });

  it('keeps every tile and frame on the canvas and tiles apart', () => {
    for (const rect of [...tiles, ...frames]) {
      expect(rect.x).toBeGreaterThanOrEqual(0);
      expect(rect.y).toBeGreaterThanOrEqual(0);
      expect(rect.x + rect.width).toBeLessThanOrEqual(boardWidth);
      expect(rect.y + rect.height).toBeLessThanOrEqual(boardHeight);
    }
    for (const a of tiles) {
      for (const b of tiles) {
        if (a === b) continue;
        const apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        expect(apart, `${a.code} overlaps ${b.code}`).toBe(true);
      }
    }
    expect(
      tiles
        .filter((tile) => tile.width === 240)
        .map((tile) => tile.code)
        .sort(),
    ).toEqual(['DE-LU', 'ES', 'FR', 'IT-NORTH']);
  });

  it('frames the countries by kind', () => {
    const kind = (code: string) => frames.find((frame) => frame.code === code)?.kind;
    expect(frames.filter((frame) => frame.kind === 'no-market')).toHaveLength(16);
    expect([kind('DE'), kind('LU'), kind('FR')]).toEqual(['shared-market', 'shared-market', 'market']);
  });

  it('keeps every border label off the tiles, and off the headers’ text and other labels where its route has room', () => {
    const overlaps = (a: Rect, b: Rect) =>
      a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    // Every whole-unit point of a route's path ("M x y" then H and V steps).
    const pointsOf = (path: string) => {
      const [, x0, y0, rest] = /^M(\S+) ([^HV]+)(.*)$/.exec(path)!;
      let at = { x: Number(x0), y: Number(y0) };
      const points = [at];
      for (const [, axis, value] of rest.matchAll(/([HV])(\S+?)(?=[HV]|$)/g)) {
        const to = axis === 'H' ? { x: Number(value), y: at.y } : { x: at.x, y: Number(value) };
        const steps = Math.floor(Math.abs(to.x - at.x) + Math.abs(to.y - at.y));
        for (let step = 1; step <= steps; step += 1)
          points.push({ x: at.x + ((to.x - at.x) * step) / steps, y: at.y + ((to.y - at.y) * step) / steps });
        at = to;
      }
      return points;
    };
    const crowded: string[] = [];
    for (const route of routes) {
      const box = labelBox(route.label);
      expect(
        tiles.filter((tile) => overlaps(tile, box)).map((tile) => tile.code),
        `${route.id} covers a tile`,
      ).toEqual([]);
      const blocked = [
        ...tiles,
        ...headerTextRects,
        ...routes.filter((other) => other !== route).map((other) => labelBox(other.label)),
      ];
      if (!blocked.some((rect) => overlaps(rect, box))) continue;
      const room = pointsOf(route.path).some((point) => !blocked.some((rect) => overlaps(rect, labelBox(point))));
      if (room) crowded.push(route.id);
    }
    expect(crowded, 'labels covering a header or another label beside room on their route').toEqual([]);
  });

  it('finds a border’s route in either order', () => {
    expect(routeOf('AT', 'CH')).toMatchObject({ route: { id: 'AT--CH' }, reversed: false });
    expect(routeOf('CH', 'AT')).toMatchObject({ route: { id: 'AT--CH' }, reversed: true });
    expect(routeOf('BG', 'EE')).toBeNull();
  });
});

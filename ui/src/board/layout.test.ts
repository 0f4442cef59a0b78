import { describe, expect, it } from 'vitest';
import registry from '../../../energy/sources/data/board_registry.json';
import { boardHeight, boardWidth, frames, routeOf, routes, tiles } from './layout';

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

  it('finds a border’s route in either order', () => {
    expect(routeOf('AT', 'CH')).toMatchObject({ route: { id: 'AT--CH' }, reversed: false });
    expect(routeOf('CH', 'AT')).toMatchObject({ route: { id: 'AT--CH' }, reversed: true });
    expect(routeOf('BG', 'EE')).toBeNull();
  });
});

// One board's readings laid onto the layout: each tile's zone, each frame's country, each route's
// border, and the colour scales of the day.
import type { MarketBoard } from '../energy/schema';
import { usableValue, type BoardBorder, type BoardCountry, type BoardZone } from './board-text';
import { colourBands, palettes, type Bands } from './colour-bands';
import { routeOf, routes, type Route } from './layout';

export type RouteBorder = { route: Route; border: BoardBorder; reversed: boolean };

export type BoardModel = {
  zones: Map<string, BoardZone>;
  countries: Map<string, BoardCountry>;
  // Every layout route with the board's border on it; a route the board has no border for carries an
  // empty one under the route's own id.
  borders: RouteBorder[];
  routeOfBorder: Map<string, string>;
  scales: { price: Bands; renewables: Bands; spread: Bands };
};

const missing = (source: string) => ({ value: null, state: 'missing' as const, period: '', source });

export function boardModel(board: MarketBoard): BoardModel {
  const zones = new Map(board.zones.map((zone) => [zone.code, zone]));
  const countries = new Map(board.countries.map((country) => [country.code, country]));
  const onRoute = new Map<string, RouteBorder>();
  for (const border of board.borders) {
    const found = routeOf(border.from, border.to);
    if (found && !onRoute.has(found.route.id))
      onRoute.set(found.route.id, { route: found.route, border, reversed: found.reversed });
  }
  const borders = routes.map(
    (route) =>
      onRoute.get(route.id) ?? {
        route,
        reversed: false,
        border: {
          id: route.id,
          from: route.from,
          to: route.to,
          flow: missing('electricity'),
          spread: missing('prices'),
        },
      },
  );
  const values = (cells: (number | null)[]) => cells.filter((value): value is number => value !== null);
  return {
    zones,
    countries,
    borders,
    routeOfBorder: new Map(borders.map((entry) => [entry.border.id, entry.route.id])),
    scales: {
      price: colourBands(values(board.zones.map((zone) => usableValue(zone.price))), palettes.price),
      renewables: colourBands(values(board.zones.map((zone) => usableValue(zone.renewableShare))), palettes.renewables),
      spread: colourBands(
        values(board.borders.map((border) => usableValue(border.spread))).map(Math.abs),
        palettes.spread,
      ),
    },
  };
}

// The flow along the route's own direction: a border filed the other way round counts negated.
export function routeFlow(entry: RouteBorder): number | null {
  const flow = usableValue(entry.border.flow);
  return flow === null ? null : entry.reversed ? -flow : flow;
}

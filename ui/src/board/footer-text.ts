// The board footer's summary lines and the plain-language forms of the board's source warnings.
import type { MarketBoard } from '../energy/schema';
import { hourTag, usable } from './board-text';

const rewrites: [string, string][] = [
  [
    'Fuel groups contain reported production types only',
    'Each fuel group contains only the production types that the source reports. A missing fuel group is not a zero reading. It does not show that there was no generation.',
  ],
  [
    'Hourly values require complete inferred native intervals',
    'An hourly value needs all source intervals of that hour. A daily value is the mean power of a complete UTC day, in MW. It is not an energy total.',
  ],
  [
    'dailyGenerationByTypeMw keeps each reported production type',
    'The source keeps each reported production type separately. Pumped storage generates power from stored grid electricity. Ampora does not count it as renewable.',
  ],
  [
    'Prices are day-ahead (12.1.D)',
    'Prices are day-ahead prices from the price archive. The board shows the mean price of the Brussels market day, not the mean of the 24 UTC hours. Ampora does not convert other currencies. A zone that is priced in another currency has no euro price. A missing price is not a zero price: the source did not publish it, or Ampora did not collect it yet.',
  ],
  [
    'Border values are the retained physical-flow readings',
    'Border values are the physical-flow readings that Ampora kept for this UTC day. A border that is not collected yet stays blank. A missing flow direction also stays blank. A blank border does not give a complete import and export balance.',
  ],
  [
    'Zone and country memberships follow the current application registry',
    'Zone and country membership follows the current Ampora registry. Ampora does not reconstruct earlier membership changes.',
  ],
];

export function warningText(warning: string): string {
  return rewrites.find(([start]) => warning.startsWith(start))?.[1] ?? warning;
}

export function powerLine(board: MarketBoard): string {
  const cells = [
    ...board.zones.flatMap((zone) => [zone.demand, zone.generation]),
    ...board.borders.map((border) => border.flow),
  ].filter(usable);
  const hourly = cells.filter((cell) => hourTag(cell) !== null).length;
  if (hourly === 0) return 'Power & flows · UTC-day mean GW';
  if (hourly === cells.length) return 'Power & flows · latest reported UTC hour, GW';
  return 'Power & flows · UTC-day mean GW, or latest reported UTC hour where tagged';
}

export function gasDays(board: MarketBoard): string[] {
  const days = board.countries
    .filter((country) => usable(country.gasFill))
    .map((country) => /^(\d{4}-\d{2}-\d{2}) · gas day$/.exec(country.gasFill.period)?.[1] ?? country.gasFill.period);
  return [...new Set(days)].sort();
}

export function reportedCounts(board: MarketBoard, spread: boolean): string[] {
  const zones = board.zones.length;
  const borders = board.borders.length;
  const counts = [
    `prices ${board.zones.filter((zone) => usable(zone.price)).length}/${zones}`,
    `power ${board.zones.filter((zone) => usable(zone.demand) || usable(zone.generation)).length}/${zones}`,
    `flows ${board.borders.filter((border) => usable(border.flow)).length}/${borders}`,
    `gas ${board.countries.filter((country) => usable(country.gasFill)).length}/${board.countries.length}`,
  ];
  if (spread)
    counts.push(`price spreads ${board.borders.filter((border) => usable(border.spread)).length}/${borders} ready`);
  return counts;
}

export const hasHourly = (board: MarketBoard): boolean =>
  [
    ...board.zones.flatMap((zone) => [zone.price, zone.demand, zone.generation, zone.renewableShare]),
    ...board.borders.map((border) => border.flow),
  ].some((cell) => hourTag(cell) !== null);

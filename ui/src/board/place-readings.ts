// The supplemental readings of a board place: for a country those concerning it, for a zone those
// placed there, a climate-normal reading counting for the board zone its climate zone falls in.
import type { SupplementalReading } from '../energy/schema';
import { climateBoardZone, readingCountries } from '../energy/zones';
import type { BoardSelection } from './selection';

export function placeReadings(
  readings: readonly SupplementalReading[],
  selection: BoardSelection,
): SupplementalReading[] {
  if (selection.kind === 'country')
    return readings.filter((reading) => readingCountries(reading).includes(selection.id));
  if (selection.kind === 'zone') {
    return readings.filter((reading) =>
      reading.source === 'copernicusPecd'
        ? climateBoardZone(reading.place) === selection.id
        : reading.place === selection.id,
    );
  }
  return [];
}

// Hourly days written into the program's hourly store before it starts, in the store's own form.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const fuelGroups = ['nuclear', 'hydro', 'coal', 'oil', 'gas', 'other', 'wind', 'solar'];

// Austria's day: its load at midnight `loadMw`, 6000 MW after, and 900 MW of gas generation every hour.
export function writeHourlyDay(home: string, day: string, loadMw: number): void {
  const series = (first: number | null, rest: number | null) =>
    Array.from({ length: 24 }, (_, hour) => (hour === 0 ? first : rest));
  const midnight = Date.parse(`${day}T00:00:00Z`);
  const file = {
    version: 1,
    day,
    updatedAt: `${day}T23:30:00.000Z`,
    hours: Array.from({ length: 24 }, (_, hour) => midnight + hour * 3_600_000),
    zones: {
      AT: {
        countries: ['AT'],
        source: 'published',
        publishedAt: null,
        fetchedAt: null,
        loadMw: series(loadMw, 6000),
        generationMw: Object.fromEntries(
          fuelGroups.map((group) => [group, series(group === 'gas' ? 900 : null, group === 'gas' ? 900 : null)]),
        ),
      },
    },
    borders: {},
  };
  const folder = join(home, '.local', 'share', 'com.tarnell.ampora', 'Hourly');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${day}.json`), JSON.stringify(file));
}

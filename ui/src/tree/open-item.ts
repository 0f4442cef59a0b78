// What a tree item's id opens in the Item Preview: a country, a country's reading or an asset. Readings
// are "{country}/{metric}" by country and "{metric}/{country}" by topic; either way the capture's country
// codes tell the two parts apart.
import type { EnergySnapshot } from '../energy/schema';

export type TreeSelection = { kind: 'country'; code: string; metric?: string } | { kind: 'asset'; id: string };

export function treeSelection(id: string, snapshot: EnergySnapshot): TreeSelection | null {
  if (id.startsWith('asset/')) return id.length > 6 ? { kind: 'asset', id: id.slice(6) } : null;
  const codes = new Set(snapshot.countries.map((country) => country.code));
  if (codes.has(id)) return { kind: 'country', code: id };
  const cut = id.indexOf('/');
  if (cut < 0 || id.indexOf('/', cut + 1) >= 0) return null;
  const [first, second] = [id.slice(0, cut), id.slice(cut + 1)];
  const [code, metric] = codes.has(first) ? [first, second] : codes.has(second) ? [second, first] : [null, null];
  if (!code || !metric) return null;
  const reported = snapshot.countries.some(
    (country) =>
      country.metrics.some((entry) => entry.key === metric) ||
      (metric === 'weeklyGeneration' && country.generationWeek),
  );
  return reported ? { kind: 'country', code, metric } : null;
}

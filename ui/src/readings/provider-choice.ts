// Which provider range serves a field at a place, and for which area it is asked.
import registry from '../../../energy/sources/data/board_registry.json';
import type { HistoryField, Provider, Scope } from './history-fields';

export type ProviderRequest = { provider: Provider; area: string };

const zones: { code: string; countries: string[] }[] = registry.zones;

export function countryZones(country: string): { code: string; countries: string[] }[] {
  return zones.filter((zone) => zone.countries.includes(country));
}

export function chooseProvider(field: HistoryField, scope: Scope, place: string): ProviderRequest | null {
  const provider = field.provider;
  if (!provider || scope === 'border') return null;
  if (scope === 'country' && provider === 'country-price' && countryZones(place).length > 1) return null;
  if (scope === 'country' && provider === 'zone-power') {
    const own = countryZones(place);
    if (own.length === 1 && own[0].countries.length === 1) return { provider, area: own[0].code };
    if (own.length > 0 && own.every((zone) => zone.countries.length === 1))
      return field.key === 'demand' ? { provider: 'country-power', area: place } : null;
    return null;
  }
  return { provider, area: place };
}

// The data service's path of a range, as the back end asks it.
export function providerPath(provider: Provider, area: string, from: string, to: string, days: number): string {
  const place = encodeURIComponent(area);
  const daily = `?date=${to}&days=${days}&resolution=day`;
  switch (provider) {
    case 'agsi':
    case 'alsi':
      return `${provider}/country/${place}?from=${from}&to=${to}`;
    case 'zone-power':
      return `entsoe/zone/${place}${daily}`;
    case 'country-power':
      return `entsoe/stack/${place}${daily}`;
    case 'zone-price':
      return `power/zone/${place}?date=${to}`;
    case 'country-price':
      return `power/country/${place}?date=${to}`;
  }
}

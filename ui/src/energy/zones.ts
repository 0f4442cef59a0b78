// The places energy readings are filed under: the live-price zones with their market-board tile labels,
// the climate-normal zones, and which countries a reading concerns. Zone and country names come from
// the one board registry the back end reads too.
import registry from '../../../energy/sources/data/board_registry.json';
import { feedFacts, placeLists } from './source-facts';

type RegistryZone = { code: string; countries: string[] };

const registryZones: RegistryZone[] = registry.zones;
const countryNames = new Map(registry.countries.map((country) => [country.code, country.name]));

export function countryName(code: string): string {
  return countryNames.get(code) ?? code;
}

// The board's zones are the live-price zones and IT-Calabria, which the live-price service does not serve.
export const liveZones: readonly string[] = registryZones
  .map((zone) => zone.code)
  .filter((code) => code !== 'IT-Calabria');

// A zone's countries, as the registry files them ([] for a code it does not know).
export function zoneCountries(code: string): string[] {
  return registryZones.find((zone) => zone.code === code)?.countries ?? [];
}

// The tile label: the names of the countries the zone serves, and the zone's code where its country has
// more than one zone ("Germany and Luxembourg", "Norway (NO1)").
export function zoneLabel(code: string): string {
  const countries = zoneCountries(code);
  if (!countries.length) return code;
  const names = countries.map(countryName).join(' and ');
  const shared = countries.some(
    (country) => registryZones.filter((zone) => zone.countries.includes(country)).length > 1,
  );
  return shared ? `${names} (${code})` : names;
}

// The climate-normal zones, as the source table names them.
export const climateZones: readonly string[] = placeLists.climateZones;

export function climateZoneCountry(code: string): string {
  return code.startsWith('UK') ? 'GB' : code.slice(0, 2);
}

const climateBoardZones: Record<string, string> = {
  DE00: 'DE-LU',
  LU00: 'DE-LU',
  DKE1: 'DK2',
  DKW1: 'DK1',
  ITCA: 'IT-Calabria',
  ITCN: 'IT-CNORTH',
  ITCS: 'IT-CSOUTH',
  ITN1: 'IT-NORTH',
  ITS1: 'IT-SOUTH',
  ITSA: 'IT-Sardinia',
  ITSI: 'IT-Sicily',
  SE01: 'SE1',
  SE02: 'SE2',
  SE03: 'SE3',
  SE04: 'SE4',
};

// The market-board zone a climate-normal zone falls in, or null.
export function climateBoardZone(code: string): string | null {
  if (climateBoardZones[code]) return climateBoardZones[code];
  return code.endsWith('00') ? code.slice(0, 2) : null;
}

// The German control areas the projections stand for, as the source table names them.
export const controlAreas: readonly string[] = placeLists.controlAreas;

// The feeds whose readings are filed by control area: the German operators' projections.
export const operatorSources: readonly string[] = feedFacts
  .filter((facts) => facts.reading?.places === 'controlAreas')
  .map((facts) => facts.key);

// The countries a supplemental reading concerns. Energinet's two price areas concern Denmark, as the
// back end files them.
export function readingCountries(reading: { source: string; place: string }): string[] {
  const { source, place } = reading;
  if (source === 'copernicusPecd') return [climateZoneCountry(place)];
  if (source === 'zenthal') return zoneCountries(place);
  if (operatorSources.includes(source)) return [place, 'DE'];
  if (source === 'energinet' && (place === 'DK1' || place === 'DK2')) return [place, 'DK'];
  return [place];
}

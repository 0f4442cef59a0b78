// The places energy readings are filed under: the live-price zones with their market-board tile labels,
// the climate-normal zones, and which countries a reading concerns. Zone and country names come from
// the one board registry the back end reads too.
import registry from '../../../energy/sources/data/board_registry.json';
import { feedFacts } from './source-facts';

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

export const climateZones: readonly string[] = [
  'AL00',
  'AT00',
  'BA00',
  'BE00',
  'BG00',
  'CH00',
  'CY00',
  'CZ00',
  'DE00',
  'DKE1',
  'DKW1',
  'EE00',
  'ES00',
  'FI00',
  'FR00',
  'FR15',
  'GR00',
  'GR03',
  'HR00',
  'HU00',
  'IE00',
  'IS00',
  'ITCA',
  'ITCN',
  'ITCS',
  'ITN1',
  'ITS1',
  'ITSA',
  'ITSI',
  'LT00',
  'LU00',
  'LV00',
  'MD00',
  'ME00',
  'MK00',
  'MT00',
  'NL00',
  'NOM1',
  'NON1',
  'NOS0',
  'PL00',
  'PT00',
  'RO00',
  'RS00',
  'SE01',
  'SE02',
  'SE03',
  'SE04',
  'SI00',
  'SK00',
  'TR00',
  'UA01',
  'UA02',
  'UK00',
  'UKNI',
];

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

export const controlAreas: readonly string[] = ['50Hertz', 'Amprion', 'TenneT TSO', 'TransnetBW'];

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

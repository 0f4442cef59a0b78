// Words the energy views print for sources, periods and fuel groups.
import { buildSettings } from './settings';
import { operatorSources } from './zones';

const sourceNames: Record<string, string> = {
  storage: 'Gas storage',
  lng: 'LNG terminals',
  electricity: 'Electricity',
  prices: 'Day-ahead prices',
  generationWeek: 'Weekly generation',
  eex: 'EEX futures',
  energinet: 'Energinet',
  elexon: 'Elexon',
  elia: 'Elia',
  fingrid: 'Fingrid',
  copernicusPecd: 'Copernicus PECD climate normals',
  desnzFuel: 'DESNZ fuel prices',
  energinetGas: 'Energinet gas',
  nveReservoir: 'NVE reservoirs',
  netzSolar: 'Netztransparenz · Operational solar',
  netzWindOnshore: 'Netztransparenz · Operational onshore wind',
  netzWindOffshore: 'Netztransparenz · Operational offshore wind',
  marketBoard: 'Market board',
};

export function sourceName(key: string): string {
  if (key === 'zenthal') return buildSettings.zenthalName;
  return sourceNames[key] ?? key;
}

const periodLabels: Record<string, string> = {
  storage: 'Gas day',
  lng: 'Gas day',
  energinetGas: 'Gas day',
  eex: 'Trading day',
  elexon: 'Settlement day',
  copernicusPecd: 'Baseline ending',
  desnzFuel: 'Quarter ending',
  generationWeek: 'Week ending',
  nveReservoir: 'Week ending',
  energinet: 'UTC day',
  elia: 'UTC day',
  fingrid: 'UTC day',
  zenthal: 'UTC day',
};

export function periodLabel(key: string): string {
  if (operatorSources.includes(key)) return 'UTC day';
  return periodLabels[key] ?? 'Reporting day';
}

export const fuelGroups = [
  { key: 'nuclear', label: 'Nuclear', colour: '#a78bfa' },
  { key: 'hydro', label: 'Hydro', colour: '#3987e5' },
  { key: 'coal', label: 'Coal and lignite', colour: '#a0937d' },
  { key: 'oil', label: 'Oil', colour: '#7d5f52' },
  { key: 'gas', label: 'Gas-fired', colour: '#d95926' },
  { key: 'other', label: 'Other', colour: '#6b7280' },
  { key: 'wind', label: 'Wind', colour: '#6ad1e3' },
  { key: 'solar', label: 'Solar', colour: '#f0b429' },
] as const;

export type FuelGroup = (typeof fuelGroups)[number]['key'];

export const fuelGroupKeys = fuelGroups.map((group) => group.key) as [FuelGroup, ...FuelGroup[]];

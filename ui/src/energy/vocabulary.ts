// Words the energy views print for sources, periods and fuel groups.
import { feedFacts, tableText } from './source-facts';
import { operatorSources } from './zones';

const sourceNames = new Map(feedFacts.map((facts) => [facts.key, facts.label]));

export function sourceName(key: string): string {
  const name = sourceNames.get(key);
  return name === undefined ? key : tableText(name);
}

const periodLabels = new Map(
  feedFacts.flatMap((facts) => (facts.period === undefined ? [] : [[facts.key, facts.period] as const])),
);

export function periodLabel(key: string): string {
  if (operatorSources.includes(key)) return 'UTC day';
  return periodLabels.get(key) ?? 'Reporting day';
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

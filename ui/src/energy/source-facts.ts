// The program's energy sources as the one source table describes them (energy/sources/data/source_facts.json,
// which the back end reads too): the stored switches with their settings texts, the settings' sections, and
// every feed with the words the views print for it and the places and units of its readings.
import table from '../../../energy/sources/data/source_facts.json';
import { buildSettings } from './settings';

// Where a supplemental feed's readings may be filed: named places, or one of the place lists of the zones.
export type ReadingPlaces = readonly string[] | 'liveZones' | 'climateZones' | 'controlAreas';
export type ReadingFacts = { places: ReadingPlaces; unit?: string; units?: Record<string, string>; hourly?: boolean };
export type FeedFacts = {
  key: string;
  listed: 'core' | 'further';
  label: string;
  period?: string;
  reading?: ReadingFacts;
};
// The stored switch names in the table's order, spelled out so that the page's types know each one; the
// table naming others, or these in another order, stops the page where it first reads the table.
export const switchNames = [
  'eex',
  'energinet',
  'elexon',
  'desnzFuel',
  'energinetGas',
  'elia',
  'fingrid',
  'zenthal',
  'emodnetWind',
  'repd',
  'nveReservoir',
  'netzProjections',
] as const;
export type SourceSwitch = (typeof switchNames)[number];
export type SwitchFacts = { key: SourceSwitch; label: string; description: string };
export type SettingsSection = 'market' | 'keyed' | 'infrastructure';

// The switch names the table lists that differ from the page's, position by position.
export function switchDifference(listed: readonly string[]): string | null {
  const length = Math.max(listed.length, switchNames.length);
  for (let at = 0; at < length; at += 1) {
    if (listed[at] !== switchNames[at])
      return `The source table's switch ${at + 1} is ${listed[at] ?? 'missing'}; the page expects ${switchNames[at] ?? 'none'}.`;
  }
  return null;
}

function checkedSwitches(switches: readonly { key: string; label: string; description: string }[]): SwitchFacts[] {
  const difference = switchDifference(switches.map((facts) => facts.key));
  if (difference) throw new Error(difference);
  return switches as SwitchFacts[];
}

// A switch name elsewhere in the table, which must be one of its switches.
function switchNamed(key: string, where: string): SourceSwitch {
  if (!(switchNames as readonly string[]).includes(key))
    throw new Error(`The source table's ${where} name the unknown switch ${key}.`);
  return key as SourceSwitch;
}

export const switchFacts: readonly SwitchFacts[] = checkedSwitches(table.switches);
export const settingsSections: Record<SettingsSection, readonly SourceSwitch[]> = {
  market: table.settingsSections.market.map((key) => switchNamed(key, 'settings')),
  keyed: table.settingsSections.keyed.map((key) => switchNamed(key, 'settings')),
  infrastructure: table.settingsSections.infrastructure.map((key) => switchNamed(key, 'settings')),
};
export const feedFacts: readonly FeedFacts[] = table.feeds as readonly FeedFacts[];
export const placeLists: Readonly<Record<'climateZones' | 'controlAreas', readonly string[]>> = table.placeLists;

// The feed each worker answers for, with the switch that worker needs (null: it always runs).
export const feedSwitches: ReadonlyMap<string, SourceSwitch | null> = new Map(
  table.workers.flatMap((worker) => {
    const name = worker.switch === null ? null : switchNamed(worker.switch, 'workers');
    return worker.feeds.map((feed) => [feed, name] as const);
  }),
);

const pageValues: Record<string, string> = { zenthalName: buildSettings.zenthalName };

// A table text with its {placeholders} filled; a placeholder the page has no value for is a fault of the table.
export function tableText(text: string): string {
  return text.replace(/\{([^{}]*)\}/g, (_, name: string) => {
    const value = pageValues[name];
    if (value === undefined) throw new Error(`The source table names the unknown placeholder {${name}}.`);
    return value;
  });
}

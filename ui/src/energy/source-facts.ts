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
export type SwitchFacts = { key: string; label: string; description: string };
export type SettingsSection = 'market' | 'keyed' | 'infrastructure';

export const switchFacts: readonly SwitchFacts[] = table.switches;
export const settingsSections: Record<SettingsSection, readonly string[]> = table.settingsSections;
export const feedFacts: readonly FeedFacts[] = table.feeds as readonly FeedFacts[];

// The feed each worker answers for, with the switch that worker needs (null: it always runs).
export const feedSwitches: ReadonlyMap<string, string | null> = new Map(
  table.workers.flatMap((worker) => worker.feeds.map((feed) => [feed, worker.switch] as const)),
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

// The per-source refresh button: which sources it serves, when it is off and which capture it names.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import { supplementalSources } from '../energy/schema';
import { formatDay } from '../energy/formats';
import { sourceName } from '../energy/vocabulary';
import { feedSwitches } from '../energy/source-facts';
import { sourceSwitches, type SourceSwitch } from '../device-settings/schema';
import { mainSources, rowDay } from './rows';

export type SourceSwitches = Partial<Record<SourceSwitch, boolean>>;

// The market board, the main sources, then the supplemental ones in their table order.
export const refreshableSources: readonly string[] = ['marketBoard', ...mainSources, ...supplementalSources];

// A supplemental feed needs its worker's switch; any other feed the switch of its own name, if there is one.
function switchOf(key: string): SourceSwitch | null {
  const worker = feedSwitches.get(key);
  if (worker !== undefined) return worker;
  return (sourceSwitches as readonly string[]).includes(key) ? (key as SourceSwitch) : null;
}

// A source is on when its switch is on, or when it has none.
export function sourceEnabled(key: string, switches: SourceSwitches): boolean {
  const name = switchOf(key);
  return name === null || switches[name] === true;
}

export function refreshLabel(key: string, day: string | null): string {
  return `Refresh ${sourceName(key)}${day ? ` for ${formatDay(day)}` : ''}`;
}

// The first reason the button is off, shown as its title; null when it may be pressed.
export function refreshBlockedReason(
  key: string,
  day: string | null,
  switches: SourceSwitches,
  desktop: boolean,
): string | null {
  if (!refreshableSources.includes(key)) return 'This source cannot be refreshed individually.';
  if (!sourceEnabled(key, switches)) return 'Enable this source in Settings → Data sources.';
  if (!day) return 'Select a reporting day first.';
  if (!desktop) return 'Open the desktop app to refresh this source.';
  return null;
}

// The capture a refresh names: the shown one, or the day's first row; only when it was saved for that day.
export function refreshTarget(
  day: string,
  shown: SnapshotEntry | undefined,
  dayRows: readonly SnapshotEntry[],
): string | undefined {
  const target = shown ?? dayRows[0];
  return target && rowDay(target) === day ? target.id : undefined;
}

// The device settings as the page checks them, each key by its own rule, and their defaults.
import { z } from 'zod';
import { itemStatus } from '../library/schema';
import { panePreferencesRecord } from '../layout/preferences';
import { panes } from '../layout/panes';
import { liveZones } from '../energy/zones';
import { switchNames, type SourceSwitch } from '../energy/source-facts';

// The live-price service's zones, as the energy views file them.
export const zoneCodes = liveZones as [string, ...string[]];

// The stored switch names, in the source table's order.
export const sourceSwitches = switchNames;
export type { SourceSwitch };

const frame = z.object({
  x: z.number().int(),
  y: z.number().int(),
  width: z.number().positive(),
  height: z.number().positive(),
});
const grouping = z.enum(['project', 'kind', 'status', 'category']);

export const savedLayout = z.object({
  id: z.uuid(),
  name: z
    .string()
    .refine((name) => name.trim().length >= 1 && name.trim().length <= 80, 'A layout name has 1 to 80 characters.'),
  mode: z.enum(['Screen', 'Analyze & Monitor', 'Create']),
  dock: z.enum(['bottom', 'left', 'right']),
  panes: panePreferencesRecord,
  windows: z
    .object({
      tiled: z.boolean(),
      main: frame,
      detached: z.array(z.object({ pane: z.enum(panes), frame })).max(4),
    })
    .nullable(),
  display: z.object({ caps: z.boolean(), tint: z.boolean(), ids: z.boolean() }),
  board: z.boolean(),
  group: grouping,
  nest: grouping.nullable(),
  column: z.string(),
  filters: z.object({
    search: z.string(),
    kind: z.enum(['', 'source', 'deliverable', 'chat']),
    status: z.union([z.literal(''), itemStatus]),
    project: z.string(),
    favourites: z.boolean(),
  }),
  projects: z.array(z.string()),
  selected: z.array(z.string()),
  focused: z.string(),
  reader: z.string(),
  session: z.string(),
});

export const settingRules = {
  agent: z.object({
    provider: z.enum(['codex', 'claude']),
    model: z.string().max(180),
    access: z.enum(['ask', 'auto', 'full']),
  }),
  layouts: z.array(savedLayout),
  zenthalZone: z.enum(zoneCodes),
  enabledSources: z.partialRecord(z.enum(sourceSwitches), z.boolean()),
  historyDays: z.union([z.literal(7), z.literal(30), z.literal(90)]),
  assetRows: z.union([z.literal(20), z.literal(40), z.literal(80)]),
};

export const deviceSettings = z.object({
  agent: settingRules.agent.optional(),
  layouts: settingRules.layouts.optional(),
  zenthalZone: settingRules.zenthalZone.optional(),
  enabledSources: settingRules.enabledSources.optional(),
  historyDays: settingRules.historyDays.optional(),
  assetRows: settingRules.assetRows.optional(),
});

export type SavedSettings = z.output<typeof deviceSettings>;
export type SettingKey = keyof typeof settingRules;
export type SettingValue<K extends SettingKey> = z.output<(typeof settingRules)[K]>;
export type MergedSettings = {
  [K in SettingKey]-?: K extends 'enabledSources' ? Record<SourceSwitch, boolean> : SettingValue<K>;
};

export function defaultSettings(): MergedSettings {
  return {
    agent: { provider: 'codex', model: '', access: 'ask' },
    layouts: [],
    zenthalZone: 'NO5',
    enabledSources: Object.fromEntries(sourceSwitches.map((name) => [name, false])) as Record<SourceSwitch, boolean>,
    historyDays: 7,
    assetRows: 40,
  };
}

export function mergeSettings(saved: SavedSettings): MergedSettings {
  const defaults = defaultSettings();
  return {
    agent: saved.agent ?? defaults.agent,
    layouts: saved.layouts ?? defaults.layouts,
    zenthalZone: saved.zenthalZone ?? defaults.zenthalZone,
    // A saved object holds booleans only: the rule refuses any other value.
    enabledSources: { ...defaults.enabledSources, ...saved.enabledSources } as Record<SourceSwitch, boolean>,
    historyDays: saved.historyDays ?? defaults.historyDays,
    assetRows: saved.assetRows ?? defaults.assetRows,
  };
}

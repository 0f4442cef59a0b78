// The board's display settings: how tiles are coloured and which layers are drawn.

export type ColourKey = 'price' | 'renewables' | 'none';
export type LayerKey = 'demand' | 'generation' | 'mix' | 'gas' | 'flows' | 'spread';
export type Channels = { colour: ColourKey } & Record<LayerKey, boolean>;

export const defaultChannels: Channels = {
  colour: 'price',
  demand: true,
  generation: true,
  mix: true,
  gas: true,
  flows: true,
  spread: true,
};

export type LayerInfo = { key: LayerKey; label: string; group: 'values' | 'lines'; hint: string };

export const layers: readonly LayerInfo[] = [
  {
    key: 'demand',
    label: 'Demand',
    group: 'values',
    hint: 'Actual total load, GW, UTC-day mean. On an incomplete UTC day, the latest reported hour.',
  },
  {
    key: 'generation',
    label: 'Generation',
    group: 'values',
    hint: 'Reported actual generation, GW, UTC-day mean. On an incomplete UTC day, the latest reported hour.',
  },
  { key: 'mix', label: 'Fuel mix', group: 'values', hint: 'Share of reported generation by fuel' },
  { key: 'gas', label: 'Country gas', group: 'values', hint: 'Gas storage fill on each country header, by gas day' },
  {
    key: 'flows',
    label: 'Physical flows',
    group: 'lines',
    hint: 'Net measured physical transfer between market areas, GW, UTC-day mean. On an incomplete UTC day, the latest reported hour. The arrow in each label points the way power flowed.',
  },
  {
    key: 'spread',
    label: 'Price spread',
    group: 'lines',
    hint: 'Mean price difference from 24 paired UTC hours in the store. Select a connection to inspect its captured daily readings. Missing prices remain unavailable.',
  },
];

export const layerGroups = [
  { group: 'values', label: 'Tile layers' },
  { group: 'lines', label: 'Connection layers' },
] as const;

export const colourOptions: readonly { key: ColourKey; label: string; hint: string }[] = [
  {
    key: 'price',
    label: 'Price',
    hint: 'Day-ahead price, Brussels market-day mean. Colours span this board day’s reported prices.',
  },
  {
    key: 'renewables',
    label: 'Renewables',
    hint: 'Renewable production types as a share of reported generation, including biomass and excluding pumped-storage output and waste. Complete reported-type observations required.',
  },
  { key: 'none', label: 'None', hint: 'Neutral tiles' },
];

export type Highlight = ColourKey | LayerKey | null;

// What the board draws while a control is previewed: that colour, or that layer switched on; the
// spread preview also hides the flow arrows.
export function previewed(channels: Channels, highlight: Highlight): Channels & { arrows: boolean } {
  if (highlight === null) return { ...channels, arrows: channels.flows };
  if (highlight === 'price' || highlight === 'renewables' || highlight === 'none')
    return { ...channels, colour: highlight, arrows: channels.flows };
  const next = { ...channels, [highlight]: true };
  return { ...next, arrows: next.flows && highlight !== 'spread' };
}

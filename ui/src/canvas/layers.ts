// The canvas's energy layers: the metric each shows, its titles, colour and the capture source it reads.
export type LayerKey =
  | 'demand'
  | 'weeklyGeneration'
  | 'renewablesShare'
  | 'gasGeneration'
  | 'price'
  | 'storageFill'
  | 'lngFill'
  | 'lngSendOut';

export type EnergyLayer = { key: LayerKey; title: string; short: string; colour: string; source: string };

export const energyLayers: readonly EnergyLayer[] = [
  { key: 'demand', title: 'Electricity demand', short: 'Daily demand', colour: '#f0b26b', source: 'electricity' },
  {
    key: 'weeklyGeneration',
    title: 'Reported generation (7 days)',
    short: '7-day generation',
    colour: '#82c9b8',
    source: 'generationWeek',
  },
  {
    key: 'renewablesShare',
    title: 'Renewable share of demand',
    short: 'Renewable share',
    colour: '#7ac2aa',
    source: 'electricity',
  },
  {
    key: 'gasGeneration',
    title: 'Gas-fired generation',
    short: 'Gas generation',
    colour: '#e59972',
    source: 'electricity',
  },
  { key: 'price', title: 'Day-ahead price', short: 'Day-ahead price', colour: '#aeb0e5', source: 'prices' },
  { key: 'storageFill', title: 'Gas storage fill', short: 'Gas storage fill', colour: '#9bc6a5', source: 'storage' },
  { key: 'lngFill', title: 'LNG tank fill', short: 'LNG tank fill', colour: '#71b6cd', source: 'lng' },
  { key: 'lngSendOut', title: 'LNG send-out', short: 'LNG send-out', colour: '#72b3c1', source: 'lng' },
];

export function layerOf(key: string): EnergyLayer {
  return energyLayers.find((layer) => layer.key === key) ?? energyLayers[0];
}

// What a missing metric is called in "No {name}".
export const missingMetricNames: Record<string, string> = {
  demand: 'national demand',
  renewablesShare: 'renewable share',
  gasGeneration: 'gas generation',
  weeklyGeneration: 'weekly generation',
  price: 'day-ahead price',
  storageFill: 'storage fill',
  lngFill: 'LNG fill',
  lngSendOut: 'LNG send-out',
};

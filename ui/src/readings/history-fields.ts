// The readings a history can show: for countries, zones and borders, each with its unit, the heading of
// its day column and where its days come from (provider, capture feed, market-board cell).
export type Provider = 'agsi' | 'alsi' | 'zone-power' | 'country-power' | 'zone-price' | 'country-price';
export type Scope = 'country' | 'zone' | 'border';
export type BoardCellKey =
  | 'gasFill'
  | 'gasStock'
  | 'gasWithdrawal'
  | 'lngSendOut'
  | 'price'
  | 'demand'
  | 'generation'
  | 'renewableShare'
  | 'flow'
  | 'spread';

export type HistoryField = {
  key: string;
  label: string;
  unit: string;
  basis: string;
  provider?: Provider;
  feed?: string;
  board?: BoardCellKey;
  column?: string;
};

const gas = (key: string, label: string, unit: string, column: string, board?: BoardCellKey): HistoryField => ({
  key,
  label,
  unit,
  basis: 'Gas day',
  provider: 'agsi',
  feed: 'storage',
  column,
  ...(board ? { board } : {}),
});
const lng = (key: string, label: string, unit: string, column: string, board?: BoardCellKey): HistoryField => ({
  key,
  label,
  unit,
  basis: 'Gas day',
  provider: 'alsi',
  feed: 'lng',
  column,
  ...(board ? { board } : {}),
});
const power = (key: string, label: string, unit: string): HistoryField => ({
  key,
  label,
  unit,
  basis: 'UTC day',
  provider: 'zone-power',
  feed: 'electricity',
});

export const countryFields: readonly HistoryField[] = [
  gas('storageFill', 'Gas storage fill · % of working capacity', '%', 'full', 'gasFill'),
  gas('storageVolume', 'Gas in storage', 'TWh', 'gasInStorage', 'gasStock'),
  gas('storageCapacity', 'Working gas capacity', 'TWh', 'workingGasVolume'),
  gas('injection', 'Gas injection', 'GWh/d', 'injection'),
  gas('withdrawal', 'Gas withdrawal', 'GWh/d', 'withdrawal'),
  gas('netWithdrawal', 'Net withdrawal', 'GWh/d', 'netWithdrawal', 'gasWithdrawal'),
  lng('lngFill', 'LNG fill · % of tank capacity', '%', 'full'),
  lng('lngInventory', 'LNG inventory', 'thousand m³', 'lngInventory'),
  lng('lngSendOut', 'LNG send-out', 'GWh/d', 'sendOut', 'lngSendOut'),
  {
    key: 'price',
    label: 'Day-ahead electricity price',
    unit: '€/MWh',
    basis: 'Market day',
    provider: 'country-price',
    feed: 'prices',
  },
  power('demand', 'Electricity demand', 'GWh'),
  power('gasGeneration', 'Gas-fired generation', 'GWh'),
  power('renewablesShare', 'Renewables share of demand', '%'),
  {
    key: 'dailyGeneration',
    label: 'Daily reported generation',
    unit: 'GWh',
    basis: 'UTC day',
    provider: 'zone-power',
    feed: 'generationWeek',
  },
  {
    key: 'weeklyGeneration',
    label: 'Seven-day reported generation',
    unit: 'GWh',
    basis: 'Week ending',
    feed: 'generationWeek',
  },
];

// The country readings the market board carries, for the board preview.
export const countryBoardFields: readonly HistoryField[] = countryFields.filter((field) => field.board);

const zonePower = (key: BoardCellKey, label: string, unit: string): HistoryField => ({
  key,
  label,
  unit,
  basis: 'UTC day',
  provider: 'zone-power',
  board: key,
});

export const zoneFields: readonly HistoryField[] = [
  {
    key: 'price',
    label: 'Day-ahead price',
    unit: '€/MWh',
    basis: 'Market day',
    provider: 'zone-price',
    board: 'price',
  },
  zonePower('demand', 'Mean demand', 'GW'),
  zonePower('generation', 'Mean reported generation', 'GW'),
  zonePower('renewableShare', 'Renewable share of reported generation', '%'),
];

export const borderFields: readonly HistoryField[] = [
  { key: 'flow', label: 'Net flow', unit: 'GW', basis: 'UTC day', board: 'flow' },
  { key: 'spread', label: 'Price spread', unit: '€/MWh', basis: 'UTC day', board: 'spread' },
];

// The border fields named for one border, as its preview shows them.
export function namedBorderFields(from: string, to: string): HistoryField[] {
  return [
    { ...borderFields[0], label: `Net flow · ${from} → ${to}` },
    { ...borderFields[1], label: `Price spread · ${to} − ${from}` },
  ];
}

const earliestDays: Partial<Record<Provider, string>> = { agsi: '2011-01-01', alsi: '2012-01-01' };

export function earliestDay(field: Pick<HistoryField, 'provider'>): string {
  return (field.provider && earliestDays[field.provider]) ?? '2015-01-01';
}

export const providerSources: Record<Provider, string> = {
  agsi: 'GIE AGSI+',
  alsi: 'GIE ALSI+',
  'zone-power': 'ENTSO-E',
  'country-power': 'ENTSO-E',
  'zone-price': 'ENTSO-E',
  'country-price': 'ENTSO-E',
};

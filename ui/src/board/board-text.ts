// What the market board writes about a reading: value texts, period texts, accessible labels and the
// direction of a border's net flow. A cell without a usable reading reads as missing, never as zero.
import type { BoardCell, MarketBoard } from '../energy/schema';
import { formatDay } from '../lib/dates';
import { fixedNumber } from '../lib/number-formats';

export type BoardZone = MarketBoard['zones'][number];
export type BoardCountry = MarketBoard['countries'][number];
export type BoardBorder = MarketBoard['borders'][number];

export function usable(cell: BoardCell | undefined): cell is BoardCell & { value: number } {
  return (
    cell !== undefined &&
    (cell.state === 'observed' || cell.state === 'partial') &&
    typeof cell.value === 'number' &&
    Number.isFinite(cell.value)
  );
}

export const usableValue = (cell: BoardCell | undefined): number | null => (usable(cell) ? cell.value : null);

// One decimal (none from 100 up), grouped in British English.
export function boardNumber(value: number): string {
  const decimals = Math.abs(value) >= 100 ? 0 : 1;
  // A value that rounds to zero is written without a sign.
  if (Number(value.toFixed(decimals)) === 0) value = 0;
  return fixedNumber(value, decimals);
}

// A daily value with "*" for partial coverage; "–" without a reading.
export function cellText(cell: BoardCell | undefined, format: (value: number) => string = boardNumber): string {
  if (!usable(cell)) return '–';
  return `${format(cell.value)}${cell.state === 'partial' && cell.hour === undefined ? '*' : ''}`;
}

export const hourTag = (cell: BoardCell | undefined): string | null =>
  usable(cell) && cell.hour !== undefined ? `${cell.hour}h` : null;

const two = (value: number) => String(value).padStart(2, '0');
const dayPattern = /\d{4}-\d{2}-\d{2}/g;

export function periodText(cell: BoardCell): string {
  if (cell.hour !== undefined) {
    const day = /^\d{4}-\d{2}-\d{2}/.exec(cell.period)?.[0] ?? cell.period;
    return `${formatDay(day)} · ${two(cell.hour)}:00 UTC hour. The UTC day is not complete`;
  }
  const gas = /^(\d{4}-\d{2}-\d{2}) · gas day$/.exec(cell.period);
  if (gas) return `Gas day ${formatDay(gas[1])}`;
  return cell.period.replace(dayPattern, (day) => formatDay(day));
}

function phrase(name: string, cell: BoardCell, value: string, unit: string): string {
  if (cell.state === 'error') return `${name} source error`;
  if (!usable(cell)) return `${name} not reported`;
  return `${name} ${value} ${unit}${cell.state === 'partial' && cell.hour === undefined ? ' (partial coverage)' : ''}, ${periodText(cell)}`;
}

export function zoneLabelText(
  zone: Pick<BoardZone, 'price' | 'demand' | 'generation' | 'renewableShare'>,
  code: string,
  label: string,
): string {
  const number = (cell: BoardCell) => (usable(cell) ? boardNumber(cell.value) : '');
  return [
    `${code}, ${label}, market area`,
    phrase('Price', zone.price, number(zone.price), 'EUR per MWh'),
    phrase('Demand', zone.demand, number(zone.demand), 'GW'),
    phrase('Generation', zone.generation, number(zone.generation), 'GW'),
    phrase(
      'Renewable share',
      zone.renewableShare,
      usable(zone.renewableShare) ? String(Math.round(zone.renewableShare.value)) : '',
      'percent',
    ),
  ].join('. ');
}

// Below 0.05 GW a flow has no direction; positive flows run from `from` to `to`.
export type FlowSense = 'forward' | 'backward' | 'none' | 'unknown';

export function flowSense(flow: number | null): FlowSense {
  if (flow === null) return 'unknown';
  if (Math.abs(flow) < 0.05) return 'none';
  return flow > 0 ? 'forward' : 'backward';
}

export function flowText(flow: number | null): string {
  const sense = flowSense(flow);
  if (sense === 'unknown') return '–';
  if (sense === 'none') return '0 GW';
  return `${boardNumber(Math.abs(flow!))} GW`;
}

export function borderLabelText(border: Pick<BoardBorder, 'from' | 'to' | 'flow' | 'spread'>): string {
  const flow = usableValue(border.flow);
  const sense = flowSense(flow);
  const flowPart =
    sense === 'unknown'
      ? 'Net physical flow not reported for this day'
      : sense === 'none'
        ? `Net flow below 0.05 GW, no net direction, ${periodText(border.flow)}`
        : `Net flow ${Math.abs(flow!).toFixed(2)} GW towards ${sense === 'forward' ? border.to : border.from}, ${periodText(border.flow)}`;
  const spreadPart =
    border.spread.state === 'error'
      ? 'Price spread source error'
      : !usable(border.spread)
        ? 'Price spread unavailable: 24 paired UTC hourly prices are required'
        : `Price spread ${border.spread.value.toFixed(1)} EUR per MWh, ${periodText(border.spread)}`;
  return [`Connection ${border.from} to ${border.to}`, flowPart, spreadPart].join('. ');
}

const shortCodes: Record<string, string> = {
  'IT-Calabria': 'CAL',
  'IT-Sardinia': 'SARD',
  'IT-Sicily': 'SIC',
  'IT-CSOUTH': 'C-S',
  'IT-CNORTH': 'C-N',
  'IT-NORTH': 'NORTH',
  'IT-SOUTH': 'SOUTH',
  'UA-BEI': 'BEI',
  'UA-IPS': 'IPS',
};

export const shortCode = (code: string): string => shortCodes[code] ?? code;

// The code is squeezed when it would run into the value text.
export const codeSqueezed = (code: string, tileWidth: number, valueText: string): boolean =>
  code.length * 8.2 > tileWidth - 20 - 8.4 * valueText.length;

// The country header names the country when the name fits beside the gas text.
export const nameFits = (headerWidth: number, gasText: string, name: string): boolean =>
  headerWidth - 12 - 6.2 * gasText.length > 6 * name.length + 26;

export function selectionTitle(
  selection: { kind: 'zone' | 'country' | 'border'; id: string },
  board: MarketBoard,
  names: { zone: (code: string) => string; country: (code: string) => string },
): string {
  if (selection.kind === 'zone') {
    // Some boards label a zone with its bare code; the registry's name says more.
    const label = board.zones.find((zone) => zone.code === selection.id)?.label;
    return label && label !== selection.id ? label : names.zone(selection.id);
  }
  if (selection.kind === 'country')
    return board.countries.find((country) => country.code === selection.id)?.name ?? names.country(selection.id);
  const border = board.borders.find((entry) => entry.id === selection.id);
  const [from, to] = border ? [border.from, border.to] : selection.id.split('--');
  return `${from} ↔ ${to}`;
}

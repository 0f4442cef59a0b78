// Turning a provider's checked range into history points for the requested days.
import { addDays } from '../energy/reporting-day';
import { marketDayHours } from './brussels';
import type { HistoryField } from './history-fields';
import type { HistoryPoint, PointStatus } from './history-slice';
import type { PowerRange, PriceRange } from './provider-forms';

// A checked gas range, read column by column.
export type GasReply = {
  sample: boolean;
  code: string;
  points: readonly ({ date: string; status: 'C' | 'E' | 'N' } & Record<string, unknown>)[];
};

export const duplicateDays = 'The provider returned duplicate reporting days.';

export function daysOf(from: string, to: string): string[] {
  const days: string[] = [];
  for (let day = from; day <= to; day = addDays(day, 1)) days.push(day);
  return days;
}

function unique<T>(list: readonly T[], dayOf: (entry: T) => string): Map<string, T> {
  const byDay = new Map<string, T>();
  for (const entry of list) {
    if (byDay.has(dayOf(entry))) throw new Error(duplicateDays);
    byDay.set(dayOf(entry), entry);
  }
  return byDay;
}

const numberOrNull = (value: unknown): number | null => (typeof value === 'number' ? value : null);

export function gasPoints(
  reply: GasReply,
  field: HistoryField,
  place: string,
  days: readonly string[],
  provider: 'agsi' | 'alsi',
): HistoryPoint[] {
  if (reply.sample || reply.code !== place)
    throw new Error('The gas source returned sample data or a different country.');
  const byDay = unique(reply.points, (point) => point.date);
  const source = provider === 'agsi' ? 'GIE AGSI+' : 'GIE ALSI+';
  return days.flatMap((date) => {
    const point = byDay.get(date);
    if (!point) return [];
    let value: number | null;
    if (point.status === 'N') value = null;
    else if (field.key === 'netWithdrawal') {
      const [withdrawal, injection] = [numberOrNull(point.withdrawal), numberOrNull(point.injection)];
      value = withdrawal !== null && injection !== null ? withdrawal - injection : null;
    } else value = numberOrNull(point[field.column ?? field.key]);
    const status: PointStatus = value === null ? 'Missing' : point.status === 'E' ? 'Estimated' : 'Reported';
    return [{ date, value, source, status }];
  });
}

export function pricePoints(
  reply: PriceRange,
  scope: 'zone' | 'country',
  place: string,
  days: readonly string[],
): HistoryPoint[] {
  const area = scope === 'zone' ? reply.zone?.code : reply.country;
  if (reply.sample || area !== place) throw new Error('The price source returned sample data or a different area.');
  const marketDay = scope === 'zone' ? reply.day?.date : reply.date;
  if (!marketDay) throw new Error('The price source did not identify its market day.');
  const first = addDays(marketDay, -89);
  const byDay = unique(reply.dailyAverages ?? [], (entry) => entry.date);
  return days.map((date) => {
    if (date < first || date > marketDay)
      return { date, value: null, source: `ENTSO-E · range ends ${marketDay}`, status: 'Outside returned range' };
    const entry = byDay.get(date);
    const source = 'ENTSO-E · day-ahead price';
    if (!entry || entry.avgPrice === null || entry.hours === 0) return { date, value: null, source, status: 'Missing' };
    if (entry.hours !== marketDayHours(date)) return { date, value: null, source, status: 'Partial' };
    return { date, value: entry.avgPrice, source, status: 'Reported' };
  });
}

const renewableTypes = ['B01', 'B09', 'B11', 'B12', 'B13', 'B15', 'B16', 'B18', 'B19'];
const areaMismatch = 'The electricity source returned a different area or period.';

export function powerPoints(
  reply: PowerRange,
  field: HistoryField,
  kind: 'zone' | 'country',
  place: string,
  days: readonly string[],
): HistoryPoint[] {
  const n = days.length;
  const seriesList = [...Object.values(reply.groups), ...Object.values(reply.types ?? {})];
  const fits =
    reply.kind === kind &&
    reply.place === place &&
    reply.hours.length === n &&
    reply.hours.every((hour, index) => hour === Date.parse(`${days[index]}T00:00:00Z`)) &&
    reply.coverage.length === n &&
    reply.load.length === n &&
    seriesList.every((series) => series.length === n);
  if (!fits) throw new Error(areaMismatch);
  const source = `ENTSO-E · ${place}`;
  const types = reply.types;
  const series = types
    ? Object.entries(types)
    : Object.entries(reply.groups).filter(([, values]) => values.some((value) => value !== null));
  return days.map((date, index) => {
    const { present, of } = reply.coverage[index];
    const complete = present === of;
    const load = reply.load[index];
    const values = series.map(([, list]) => list[index]);
    const known = values.filter((value): value is number => value !== null && value >= 0);
    const sum = known.reduce((total, value) => total + value, 0);
    const fully = series.length > 0 && values.every((value) => value !== null);
    const renewables = types
      ? renewableTypes.filter((code) => types[code]?.[index] !== null && types[code]?.[index] !== undefined)
      : [];
    const renewable = renewables.reduce((total, code) => total + Math.max(0, types![code][index] ?? 0), 0);
    const gas = reply.groups.gas?.[index] ?? null;
    let value: number | null = null;
    switch (field.key) {
      case 'demand':
        if (complete && load !== null && load >= 0) value = field.unit === 'GWh' ? (load * 24) / 1000 : load / 1000;
        break;
      case 'dailyGeneration':
        if (types && fully && complete && load !== null) value = (sum * 24) / 1000;
        break;
      case 'generation':
        if (known.length) value = sum / 1000;
        break;
      case 'gasGeneration':
        if (complete && fully && gas !== null && gas >= 0) value = (gas * 24) / 1000;
        break;
      case 'renewableShare':
        if (types && fully && sum > 0) value = (renewable / sum) * 100;
        break;
      case 'renewablesShare':
        if (renewables.length && complete && fully && load !== null && load > 0) value = (renewable / load) * 100;
        break;
    }
    const coverageFields = field.key === 'demand' || field.key === 'gasGeneration' || field.key === 'renewablesShare';
    const partial = coverageFields ? !complete && (present > 0 || value !== null) : known.length > 0 && !fully;
    const status: PointStatus = partial ? 'Partial' : value === null ? 'Missing' : 'Reported';
    return { date, value, source, status };
  });
}

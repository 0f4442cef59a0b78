// Futures trades as plotted contracts: markets, tenors, delivery periods and labels.
import type { EexTrade } from '../energy/schema';

export const DAY_MS = 86_400_000;

export const tenors = ['day', 'weekend', 'week', 'month', 'quarter', 'season', 'year'] as const;
export type Tenor = (typeof tenors)[number];

export const tenorLabels: Record<Tenor, string> = {
  day: 'Day',
  weekend: 'Weekend',
  week: 'Week',
  month: 'Month',
  quarter: 'Quarter',
  season: 'Season',
  year: 'Year',
};

export type Contract = {
  id: string;
  label: string;
  tenor: Tenor;
  start: number; // UTC ms at 00:00
  end: number; // exclusive
  price: number;
  tradeTime: string;
  trade: EexTrade;
};

export const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
export const weekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

const tenorWord = /\s+(weekend|day|week|month|quarter|season|year)\b.*$/i;

// "EEX TTF Natural Gas Month Future" is the market "TTF Natural Gas".
export function marketOf(product: string): string {
  return product.replace(/^EEX /, '').replace(tenorWord, '');
}

export function marketsOf(trades: readonly EexTrade[]): string[] {
  return [...new Set(trades.map((trade) => marketOf(trade.product)))].sort();
}

export function defaultMarket(markets: readonly string[]): string | null {
  return markets.includes('TTF Natural Gas') ? 'TTF Natural Gas' : (markets[0] ?? null);
}

// A market's trades by delivery start, then tenor.
export function marketTrades(trades: readonly EexTrade[], market: string): EexTrade[] {
  return trades
    .filter((trade) => marketOf(trade.product) === market)
    .sort((a, b) =>
      a.deliveryStart < b.deliveryStart
        ? -1
        : a.deliveryStart > b.deliveryStart
          ? 1
          : a.tenor < b.tenor
            ? -1
            : a.tenor > b.tenor
              ? 1
              : 0,
    );
}

export function tenorOf(text: string): Tenor | null {
  const key = text.toLowerCase();
  return (tenors as readonly string[]).includes(key) ? (key as Tenor) : null;
}

function addMonths(start: number, count: number): number {
  const date = new Date(start);
  return Date.UTC(date.getUTCFullYear(), date.getUTCMonth() + count, date.getUTCDate());
}

export function deliveryEnd(tenor: Tenor, start: number): number {
  switch (tenor) {
    case 'day':
      return start + DAY_MS;
    case 'weekend':
      return start + 2 * DAY_MS;
    case 'week':
      return start + 7 * DAY_MS;
    case 'month':
      return addMonths(start, 1);
    case 'quarter':
      return addMonths(start, 3);
    case 'season':
      return addMonths(start, 6);
    case 'year':
      return addMonths(start, 12);
  }
}

// The ISO 8601 week and its year: weeks start on Monday, and week 1 holds the year's first Thursday.
export function isoWeek(time: number): { week: number; year: number } {
  const date = new Date(time);
  const weekday = (date.getUTCDay() + 6) % 7;
  const thursday = Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate() - weekday + 3);
  const year = new Date(thursday).getUTCFullYear();
  return { week: 1 + Math.floor((thursday - Date.UTC(year, 0, 1)) / (7 * DAY_MS)), year };
}

export function dayText(time: number): string {
  const date = new Date(time);
  return `${date.getUTCDate()} ${months[date.getUTCMonth()]} ${date.getUTCFullYear()}`;
}

// "{Wkd} {d} {Mon}", the short form of an earlier trading day.
export function shortDayText(day: string): string {
  const date = new Date(dayStart(day));
  return `${weekdays[date.getUTCDay()]} ${date.getUTCDate()} ${months[date.getUTCMonth()]}`;
}

export function weekdayDayText(time: number): string {
  return `${weekdays[new Date(time).getUTCDay()]} ${dayText(time)}`;
}

export function contractLabel(tenor: Tenor, start: number): string {
  const date = new Date(start);
  const year = date.getUTCFullYear();
  const month = date.getUTCMonth();
  switch (tenor) {
    case 'day':
      return weekdayDayText(start);
    case 'weekend':
      return `Weekend ${dayText(start)}`;
    case 'week': {
      const iso = isoWeek(start);
      return `Week ${iso.week} ${iso.year}`;
    }
    case 'month':
      return `${months[month]} ${year}`;
    case 'quarter':
      return `Q${Math.floor(month / 3) + 1} ${year}`;
    case 'season':
      return month < 6 ? `Summer ${year}` : `Winter ${year}/${String((year + 1) % 100).padStart(2, '0')}`;
    case 'year':
      return `Cal ${year}`;
  }
}

export function dayStart(day: string): number {
  return Date.parse(`${day}T00:00:00Z`);
}

// The unit most of the market's trades use; ties go to the unit met first.
export function curveUnit(trades: readonly EexTrade[]): string | null {
  const counts = new Map<string, number>();
  for (const trade of trades) counts.set(trade.unit, (counts.get(trade.unit) ?? 0) + 1);
  let best: string | null = null;
  for (const [unit, n] of counts) if (best === null || n > counts.get(best)!) best = unit;
  return best;
}

// The market's plotted contracts and how many of its trades were left out (another unit or tenor).
export function plottedContracts(trades: readonly EexTrade[]): {
  contracts: Contract[];
  unit: string | null;
  omitted: number;
} {
  const unit = curveUnit(trades);
  const contracts: Contract[] = [];
  for (const trade of trades) {
    const tenor = tenorOf(trade.tenor);
    if (!tenor || trade.unit !== unit) continue;
    const start = dayStart(trade.deliveryStart);
    contracts.push({
      id: trade.isin,
      label: contractLabel(tenor, start),
      tenor,
      start,
      end: deliveryEnd(tenor, start),
      price: trade.price,
      tradeTime: trade.tradeTime,
      trade,
    });
  }
  return { contracts, unit, omitted: trades.length - contracts.length };
}

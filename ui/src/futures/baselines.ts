// Earlier trading days to compare with: saved captures whose EEX feed reported an earlier day.
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { EexTrade, EnergySnapshot } from '../energy/schema';

export type Baseline = { day: string; capturedAt: string; trades: EexTrade[] };
export type BaselineDay = { day: string; id: string; capturedAt: string };

// The open capture's trading day: its EEX feed's date, else the day of its first trade.
export function tradingDay(snapshot: Pick<EnergySnapshot, 'feedResults' | 'eexTrades'>): string | null {
  const feed = snapshot.feedResults?.find((result) => result.key === 'eex');
  if (feed?.reportedDate) return feed.reportedDate;
  const first = snapshot.eexTrades?.[0];
  return first ? first.tradeTime.slice(0, 10) : null;
}

// One capture per earlier day, the newest of that day; days newest first.
export function baselineDays(entries: readonly SnapshotEntry[], before: string | null): BaselineDay[] {
  if (!before) return [];
  const newest = new Map<string, BaselineDay>();
  for (const entry of entries) {
    if (entry.archived || entry.bundled) continue;
    const feed = entry.feeds.find((summary) => summary.key === 'eex');
    const day = feed?.outcome === 'reported' ? feed.reportedDate : null;
    if (!day || day >= before) continue;
    const held = newest.get(day);
    if (!held || Date.parse(entry.capturedAt) > Date.parse(held.capturedAt))
      newest.set(day, { day, id: entry.id, capturedAt: entry.capturedAt });
  }
  return [...newest.values()].sort((a, b) => (a.day < b.day ? 1 : a.day > b.day ? -1 : 0));
}

export type Comparison = 'auto' | 'none' | string;

// The day a comparison choice stands for: "auto" is the newest earlier day, "none" no day.
export function comparedDay(choice: Comparison, days: readonly BaselineDay[]): BaselineDay | null {
  if (choice === 'none') return null;
  if (choice === 'auto') return days[0] ?? null;
  return days.find((day) => day.day === choice) ?? null;
}

// The open trade's price less the baseline's trade of the same ISIN, when both are in the same unit.
export function changeSince(trade: EexTrade, baseline: Baseline | null): number | null {
  const earlier = baseline?.trades.find((candidate) => candidate.isin === trade.isin);
  return earlier && earlier.unit === trade.unit ? trade.price - earlier.price : null;
}

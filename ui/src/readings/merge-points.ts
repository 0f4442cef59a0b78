// Keeping the best reading of each day: a reported value beats an estimate, an estimate beats any other
// value, a value beats none.
import type { HistoryPoint } from './history-slice';

export function rank(point: HistoryPoint | undefined): number {
  if (!point) return -1;
  if (point.value === null) return 0;
  if (point.status === 'Reported') return 3;
  if (point.status === 'Estimated') return 2;
  return 1;
}

// Folds points into the kept ones, in order; a point of equal rank replaces the kept one unless
// `keepEqual` (a fallback answer does not displace what captures said). Days outside the range are ignored.
export function mergePoints(
  kept: Map<string, HistoryPoint>,
  points: readonly HistoryPoint[],
  range: { from: string; to: string },
  keepEqual = false,
): void {
  for (const point of points) {
    if (point.date < range.from || point.date > range.to) continue;
    const current = kept.get(point.date);
    const better = rank(point) > rank(current) || (!keepEqual && rank(point) === rank(current));
    if (better) kept.set(point.date, point);
  }
}

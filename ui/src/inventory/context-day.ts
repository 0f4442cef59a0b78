// The site context's first day: the open capture's board day, else its requested day, else the date
// of its first non-sample source, else the day it was captured.
import type { EnergySnapshot } from '../energy/schema';

export function contextDayOf(snapshot: EnergySnapshot | null): string {
  if (!snapshot) return '';
  const source = snapshot.sources.find((candidate) => !candidate.sample && /^\d{4}-\d{2}-\d{2}/.test(candidate.date));
  return (
    snapshot.marketBoard?.day ?? snapshot.requestedDay ?? source?.date.slice(0, 10) ?? snapshot.capturedAt.slice(0, 10)
  );
}

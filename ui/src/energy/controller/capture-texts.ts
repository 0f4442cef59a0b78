// Sentences of the capture status: counts, series progress and the snapshot's age.
import { formatDay } from '../formats';
import type { EnergySnapshot } from '../schema';
import type { CaptureKey, PendingCapture } from './snapshot-actions';

export const staleAfterMs = 18_000_000;
const hourMs = 3_600_000;

export function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}

export function dayLabel(day: CaptureKey): string {
  return day === null ? 'Latest feeds' : formatDay(day);
}

// A capture older than five hours is stale; a time that cannot be read never is.
export function isStale(capturedAt: string, now: number): boolean {
  const saved = Date.parse(capturedAt);
  return !Number.isNaN(saved) && now - saved > staleAfterMs;
}

// A snapshot is partial when any source failed or came back less than available.
export function isPartial(snapshot: EnergySnapshot): boolean {
  return (snapshot.feedResults ?? []).some((feed) => feed.outcome === 'error' || feed.status !== 'available');
}

export function seriesText(table: ReadonlyMap<CaptureKey, PendingCapture>): string {
  const several = table.size > 1;
  const parts: string[] = [];
  for (const [key, entry] of table) {
    if (!entry.progress) continue;
    const name = several ? `ENTSO-E ${dayLabel(key)}` : 'ENTSO-E';
    parts.push(`${name} · ${entry.progress.completed}/${entry.progress.total} series checked`);
  }
  return parts.join(' · ');
}

// "Saved {amount} ago": hours below two days, whole days beyond.
export function ageText(capturedAt: string, now: number): string {
  const hours = Math.max(0, Math.floor((now - Date.parse(capturedAt)) / hourMs));
  return `Saved ${hours < 48 ? `${hours} h` : `${Math.floor(hours / 24)} days`} ago`;
}

// When the age text or the stale mark can next change.
export function nextAgeCheckMs(capturedAt: string, now: number): number {
  const age = now - Date.parse(capturedAt);
  const delay = age <= staleAfterMs ? staleAfterMs - age + 1 : hourMs - (age % hourMs) + 1;
  return Math.min(Math.max(delay, 1), 2_147_483_647);
}

export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// A failed capture of the latest feeds, said once: the cause, then (for the automatic refresh) that the
// saved snapshot stays open, unless the back end's sentence already says so.
export function latestFailure(automatic: boolean, cause: string): string {
  if (!automatic) return `Could not refresh market data. ${cause}`;
  return /still open|stays open/.test(cause) ? `Could not get the latest data. ${cause}` : `Could not get the latest data. ${cause} The saved snapshot stays open.`;
}

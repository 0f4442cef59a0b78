// Sentences of the capture status: counts, series progress and the snapshot's age.
import { formatDay } from '../formats';
import type { SnapshotEntry } from '../catalogue-rows';
import type { EnergySnapshot, FeedResult } from '../schema';
import { sourceName } from '../vocabulary';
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

const savedStillOpen = 'Your saved snapshot is still open.';
export const builtInStillOpen = 'The built-in example snapshot is still open.';

// A failed capture of the latest feeds, said once: the cause, then (for the automatic refresh) that the
// open snapshot stays open, unless the back end's sentence already says so. The back end cannot know
// that the open snapshot is the built-in example, which was never saved: its sentence says so then.
export function latestFailure(automatic: boolean, cause: string, builtIn = false): string {
  const said = builtIn ? cause.replace(savedStillOpen, builtInStillOpen) : cause;
  if (!automatic) return `Could not refresh market data. ${said}`;
  if (/still open|stays open/.test(said)) return `Could not get the latest data. ${said}`;
  return `Could not get the latest data. ${said} ${builtIn ? builtInStillOpen : 'The saved snapshot stays open.'}`;
}

// Why sources failed, each cause said once and followed by the sources that gave it: "The provider could
// not be reached (Gas storage and EEX futures)." The market board and the week only repeat what their
// inputs lacked, so they name no cause of their own.
export function failureCauses(feeds: readonly Pick<FeedResult, 'key' | 'outcome' | 'detail'>[]): string[] {
  const bySentence = new Map<string, string[]>();
  for (const feed of feeds) {
    if (feed.outcome !== 'error' || !feed.detail || feed.key === 'marketBoard' || feed.key === 'generationWeek')
      continue;
    bySentence.set(feed.detail, [...(bySentence.get(feed.detail) ?? []), sourceName(feed.key)]);
  }
  return [...bySentence].map(([sentence, names]) => `${sentence.replace(/\.$/, '')} (${listed(names)}).`);
}

function listed(names: readonly string[]): string {
  return names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : (names[0] ?? '');
}

// The back end's answer for a requested day that stored no readings.
const noReadings = /^No readings for (\d{4}-\d{2}-\d{2})\. The request details are in Snapshots\.$/;

export function isNoReadings(text: string): boolean {
  return noReadings.test(text);
}

// A requested day that stored no readings, said once: why its sources failed, from the capture it
// stored, then the day as the page writes days. Without a cause to give, it points to Snapshots.
export function noReadingsText(text: string, rows: readonly SnapshotEntry[]): string {
  const day = noReadings.exec(text)?.[1];
  if (!day) return text;
  const stored = rows
    .filter((row) => !row.archived && row.requestedDate === day)
    .sort((a, b) => b.capturedAt.localeCompare(a.capturedAt))[0];
  const causes = stored ? failureCauses(stored.feeds) : [];
  return causes.length
    ? `${causes.join(' ')} No readings for ${formatDay(day)}.`
    : `No readings for ${formatDay(day)}. The request details are in Snapshots.`;
}

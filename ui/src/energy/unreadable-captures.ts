// Saved captures the page could not read, by capture id, with the reason: the Snapshots list marks
// them instead of losing every row to one bad file. Page-wide, filled whenever a capture fails its check,
// and by a background check of each listed capture.
import { useSyncExternalStore } from 'react';
import { z } from 'zod';
import { checkValue, describeIssues } from '../lib/replies';
import type { SnapshotEntry } from './catalogue-rows';
import { energySnapshot, type EnergyWorkspace } from './schema';

const envelope = z.object({
  projectId: z.string(),
  captureId: z.string(),
  countryItems: z.record(z.string(), z.string()),
});

// A workspace reply whose envelope is sound but whose capture fails the snapshot check.
export class UnreadableCapture extends Error {
  constructor(
    readonly projectId: string,
    readonly captureId: string,
    readonly reason: string,
  ) {
    super(reason);
  }
}

let unreadable = new Map<string, string>();
const listeners = new Set<() => void>();

// The reason kept for a capture is the check's own words: the list shows them as a detail.
export function markUnreadable(captureId: string, reason: string): void {
  if (!captureId || unreadable.get(captureId) === reason) return;
  unreadable = new Map(unreadable).set(captureId, reason);
  for (const listener of listeners) listener();
}

export function unreadableCaptures(): ReadonlyMap<string, string> {
  return unreadable;
}

export function useUnreadableCaptures(): ReadonlyMap<string, string> {
  return useSyncExternalStore((listener) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  }, unreadableCaptures);
}

// The back end lists a capture it cannot read with no coverage and this detail, followed by the
// reason, on every feed; a capture the page's own check refused is listed the same way.
const unreadablePrefix = 'Cannot read this snapshot. ';

export function rowUnreadableReason(row: SnapshotEntry): string | null {
  const first = row.feeds[0];
  if (!first?.detail.startsWith(unreadablePrefix) || row.coverage !== 'none') return null;
  if (!row.feeds.every((feed) => feed.outcome === 'error' && feed.detail === first.detail)) return null;
  return first.detail.slice(unreadablePrefix.length);
}

export function withUnreadable(
  rows: readonly SnapshotEntry[],
  unreadable: ReadonlyMap<string, string>,
): readonly SnapshotEntry[] {
  if (unreadable.size === 0) return rows;
  return rows.map((row) => {
    const reason = unreadable.get(row.id);
    if (!reason) return row;
    const detail = unreadablePrefix + reason;
    const feeds = row.feeds.map((feed) => ({
      ...feed,
      status: 'none' as const,
      reportedCoverage: 'none' as const,
      outcome: 'error' as const,
      reportedDate: null,
      week: undefined,
      detail,
    }));
    return { ...row, coverage: 'none' as const, feeds };
  });
}

// Checks a Workspace reply in two steps, so that a capture the page cannot read still names its
// project and capture; that capture is remembered as unreadable.
export function checkCaptureWorkspace(value: unknown, what: string): EnergyWorkspace {
  const { projectId, captureId, countryItems } = checkValue(what, envelope, value);
  const snapshot = energySnapshot.safeParse((value as { snapshot?: unknown }).snapshot);
  if (snapshot.success) return { projectId, captureId, countryItems, snapshot: snapshot.data };
  const issues = describeIssues(snapshot.error.issues);
  markUnreadable(captureId, issues);
  throw new UnreadableCapture(projectId, captureId, `This saved snapshot cannot be read (${issues}).`);
}

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;
const checked = new Set<string>();
// The captures still to check, in the order they are read; one reader for the whole page, however
// often the list arrives, so the check never holds more than one request of the page's own.
let waiting: string[] = [];
let reader: { invoke: Invoke; projectId: string } | null = null;
let reading = false;

const unchecked = (id: string) => !checked.has(id) && !unreadable.has(id);

// Reads each listed capture once, one after another, and checks it as opening it would, so the list
// can mark a capture the page cannot read before the person opens it. A read the back end refuses is
// left to the catalogue, which already lists such a capture as unreadable. A new list takes the place
// of the captures still waiting, in its own order.
export async function checkStoredCaptures(invoke: Invoke, projectId: string, ids: readonly string[]): Promise<void> {
  if (!projectId) return;
  reader = { invoke, projectId };
  waiting = [...new Set(ids)].filter(unchecked);
  if (reading) return;
  reading = true;
  try {
    for (let id = waiting.shift(); id !== undefined; id = waiting.shift()) {
      if (!unchecked(id)) continue;
      checked.add(id);
      const { invoke, projectId } = reader;
      let value: unknown;
      try {
        value = await invoke('read_cited_energy_snapshot', { project: projectId, id });
      } catch {
        continue;
      }
      const snapshot = energySnapshot.safeParse(value);
      if (!snapshot.success) markUnreadable(id, describeIssues(snapshot.error.issues));
    }
  } finally {
    reading = false;
  }
}

// The captures the person has in view (rows on screen, the calendar's month) are read next, before
// the rest of a long catalogue.
export function checkFirst(ids: readonly string[]): void {
  const first = new Set(ids.filter(unchecked));
  if (first.size === 0) return;
  const kept = waiting.filter((id) => !first.has(id));
  if (kept.length === waiting.length) return;
  waiting = [...waiting.filter((id) => first.has(id)), ...kept];
}

// Saved captures the page could not read, by capture id, with the reason: the Snapshots list marks
// them instead of losing every row to one bad file. Page-wide, filled whenever a capture fails its check.
import { useSyncExternalStore } from 'react';
import { z } from 'zod';
import { checkValue, describeIssues } from '../lib/replies';
import { energySnapshot, type EnergyWorkspace } from './schema';

const envelope = z.object({ projectId: z.string(), captureId: z.string(), countryItems: z.record(z.string(), z.string()) });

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

// Checks a Workspace reply in two steps, so that a capture the page cannot read still names its
// project and capture; that capture is remembered as unreadable.
export function checkCaptureWorkspace(value: unknown, what: string): EnergyWorkspace {
  const { projectId, captureId, countryItems } = checkValue(what, envelope, value);
  const snapshot = energySnapshot.safeParse((value as { snapshot?: unknown }).snapshot);
  if (snapshot.success) return { projectId, captureId, countryItems, snapshot: snapshot.data };
  const reason = `This saved snapshot cannot be read (${describeIssues(snapshot.error.issues)}).`;
  markUnreadable(captureId, reason);
  throw new UnreadableCapture(projectId, captureId, reason);
}

// The open capture as the composer attaches it: "Europe snapshot · " and the capture's day.
import { formatDay } from '../../lib/dates';

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

export function attachedCapture(
  captureId: string,
  snapshot: Record<string, unknown> | null,
): { id: string; title: string } | null {
  if (!captureId || !snapshot) return null;
  const board =
    snapshot.marketBoard && typeof snapshot.marketBoard === 'object'
      ? text((snapshot.marketBoard as Record<string, unknown>).day)
      : null;
  const day = text(snapshot.requestedDay) ?? board ?? text(snapshot.capturedAt)?.slice(0, 10) ?? null;
  return { id: captureId, title: day ? `Europe snapshot · ${formatDay(day)}` : 'Europe snapshot' };
}

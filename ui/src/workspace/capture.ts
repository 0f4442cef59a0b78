// The capture line and country count of the open capture, for the footer and the Agent pane.
import { formatDay, formatTime } from '../lib/dates';

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// Which capture is open: one the program saved, or the built-in example, which was never saved.
export type CaptureOrigin = 'saved' | 'built-in';

// "Requested <day>" or "Board <day>", then "Saved <time>" (for the built-in example "Built-in example ·
// <time>"), joined with " · ".
export function captureLine(snapshot: Record<string, unknown> | null, origin: CaptureOrigin): string {
  if (!snapshot) return '';
  const parts: string[] = [];
  const requested = text(snapshot.requestedDay);
  const board =
    snapshot.marketBoard && typeof snapshot.marketBoard === 'object'
      ? text((snapshot.marketBoard as Record<string, unknown>).day)
      : null;
  if (requested) parts.push(`Requested ${formatDay(requested)}`);
  else if (board) parts.push(`Board ${formatDay(board)}`);
  const saved = text(snapshot.capturedAt);
  if (saved)
    parts.push(origin === 'built-in' ? `Built-in example · ${formatTime(saved)}` : `Saved ${formatTime(saved)}`);
  return parts.join(' · ');
}

export function countryCount(snapshot: Record<string, unknown> | null): string {
  return snapshot && Array.isArray(snapshot.countries) ? String(snapshot.countries.length) : '—';
}

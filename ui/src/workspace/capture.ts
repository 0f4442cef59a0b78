// The capture line and country count of the open capture, for the footer and the Agent pane.
import { formatDay, formatTime } from '../lib/dates';

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// "Requested <day>" or "Board <day>", then "Saved <time>", joined with " · ".
export function captureLine(snapshot: Record<string, unknown> | null): string {
  if (!snapshot) return '';
  const parts: string[] = [];
  const requested = text(snapshot.requestedDay);
  const board = snapshot.marketBoard && typeof snapshot.marketBoard === 'object' ? text((snapshot.marketBoard as Record<string, unknown>).day) : null;
  if (requested) parts.push(`Requested ${formatDay(requested)}`);
  else if (board) parts.push(`Board ${formatDay(board)}`);
  const saved = text(snapshot.capturedAt);
  if (saved) parts.push(`Saved ${formatTime(saved)}`);
  return parts.join(' · ');
}

export function countryCount(snapshot: Record<string, unknown> | null): string {
  return snapshot && Array.isArray(snapshot.countries) ? String(snapshot.countries.length) : '—';
}

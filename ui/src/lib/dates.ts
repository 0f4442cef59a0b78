// Days and times as the energy views print them: British English, always UTC.

const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function parse(value: string): Date | null {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(value) ? new Date(`${value}T00:00:00Z`) : new Date(value);
  return Number.isNaN(day.getTime()) ? null : day;
}

// "{d} {Mon} {yyyy}"; an unreadable value is shown as it came.
export function formatDay(value: string): string {
  const date = parse(value);
  return date ? `${date.getUTCDate()} ${months[date.getUTCMonth()]} ${date.getUTCFullYear()}` : value;
}

// "{day} · {HH}:{MM} UTC".
export function formatTime(value: string): string {
  const date = parse(value);
  if (!date) return value;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${formatDay(value)} · ${two(date.getUTCHours())}:${two(date.getUTCMinutes())} UTC`;
}

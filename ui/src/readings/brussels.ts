// Hours of a Brussels market day: 23 on the spring clock change, 25 in autumn, 24 otherwise.
const brusselsDay = new Intl.DateTimeFormat('en-CA', {
  timeZone: 'Europe/Brussels',
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
});

const hourMs = 3_600_000;

// Counts the UTC hours from three before the day's UTC midnight to 24 after whose Brussels day is the day.
export function marketDayHours(day: string): number {
  const midnight = Date.parse(`${day}T00:00:00Z`);
  let hours = 0;
  for (let hour = -3; hour < 24; hour += 1) {
    if (brusselsDay.format(new Date(midnight + hour * hourMs)) === day) hours += 1;
  }
  return hours;
}

// Reporting days as the person types them and as the catalogue keys them: "YYYY-MM-DD" in UTC.

// "DDMMYYYY" or "DD/MM/YYYY" become "YYYY-MM-DD"; the result must be a real UTC day. Anything else gives null.
export function parseReportingDay(text: string): string | null {
  const trimmed = text.trim();
  const typed = /^(\d{2})(\/?)(\d{2})\2(\d{4})$/.exec(trimmed);
  const day = typed ? `${typed[4]}-${typed[3]}-${typed[1]}` : trimmed;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return null;
  const date = new Date(`${day}T00:00:00Z`);
  return !Number.isNaN(date.getTime()) && date.toISOString().slice(0, 10) === day ? day : null;
}

export function utcToday(now: number): string {
  return new Date(now).toISOString().slice(0, 10);
}

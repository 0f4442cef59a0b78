// A country's seven-day generation drawn in a 64 × 15 box: lines between reported days, dots for
// days standing alone.
export type Sparkline = { lines: string[]; dots: [number, number][] };

export function sparklineOf(days: readonly (number | null)[]): Sparkline {
  const known = days.filter((value): value is number => value !== null);
  const min = Math.min(...known);
  const max = Math.max(...known);
  const y = (value: number) => (max === min ? 7 : 12 - (10 * (value - min)) / (max - min));
  const point = (value: number, day: number): [number, number] => [2 + 10 * day, Math.round(y(value) * 100) / 100];
  const lines: string[] = [];
  const dots: [number, number][] = [];
  let run: [number, number][] = [];
  const close = () => {
    if (run.length === 1) dots.push(run[0]);
    if (run.length > 1) lines.push(run.map(([x, yy], at) => `${at ? 'L' : 'M'}${x} ${yy}`).join(' '));
    run = [];
  };
  days.forEach((value, day) => {
    if (value === null) close();
    else run.push(point(value, day));
  });
  close();
  return { lines, dots };
}

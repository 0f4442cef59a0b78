// Readings as the readings views print them: at most a given number of decimals, no grouping, and -0 as 0.
export function upTo(value: number, places: number): string {
  const factor = 10 ** places;
  const rounded = Math.round(value * factor) / factor;
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

// Colour bands of the market board: each band holds about the same number of reporting values, equal
// values share a band, and bounds fall on a round step so the legend reads cleanly.

export type Swatch = { fill: string; text: string };
export type Band = { lower: number; upper: number; swatch: Swatch; last: boolean };
export type Bands = {
  bands: Band[];
  step: number;
  decimals: number;
  count: number;
  min: number | null;
  max: number | null;
};

const swatch = (fill: string, text: string): Swatch => ({ fill, text });

export const palettes = {
  price: [
    swatch('#25285e', '#fff'),
    swatch('#523a9c', '#fff'),
    swatch('#9a3f97', '#fff'),
    swatch('#df5d6c', '#000'),
    swatch('#f8a877', '#000'),
  ],
  renewables: [
    swatch('#123f3a', '#fff'),
    swatch('#17615a', '#fff'),
    swatch('#1f8a7d', '#000'),
    swatch('#3bb3a0', '#000'),
    swatch('#7fd8c6', '#000'),
  ],
  spread: [swatch('#6b7080', '#fff'), swatch('#8f74d1', '#000'), swatch('#c4b0ff', '#000')],
} as const;

export const noColour = '#0d0d0d';

function stepOf(range: number): number {
  if (range === 0 || range >= 5) return 1;
  return Math.max(10 ** (Math.floor(Math.log10(range)) - 1), 1e-12);
}

const roundTo = (value: number, decimals: number) => Number(value.toFixed(decimals));

export function colourBands(input: readonly number[], palette: readonly Swatch[]): Bands {
  const values = input.map((value) => (Object.is(value, -0) ? 0 : value)).sort((a, b) => a - b);
  if (values.length === 0) return { bands: [], step: 1, decimals: 0, count: 0, min: null, max: null };
  const min = values[0];
  const max = values[values.length - 1];
  const step = stepOf(max - min);
  const decimals = Math.max(0, -Math.round(Math.log10(step)));
  const middle = palette[Math.floor(palette.length / 2)];
  if (min === max)
    return {
      bands: [{ lower: min, upper: max, swatch: middle, last: true }],
      step,
      decimals,
      count: values.length,
      min,
      max,
    };

  let lower = roundTo(Math.floor(min / step) * step, decimals);
  if (lower > min) lower = roundTo(lower - step, decimals);
  let upper = roundTo(Math.ceil(max / step) * step, decimals);
  if (upper < max) upper = roundTo(upper + step, decimals);

  const candidates: { cut: number; index: number }[] = [];
  for (let i = 1; i < values.length; i += 1) {
    if (values[i] === values[i - 1]) continue;
    const cut = roundTo(Math.floor(values[i] / step) * step, decimals);
    if (cut > values[i - 1] && cut <= values[i]) candidates.push({ cut, index: i });
  }

  const count = Math.min(palette.length, candidates.length + 1);
  const cuts: number[] = [];
  let next = 0;
  for (let k = 1; k < count; k += 1) {
    const target = (k * values.length) / count;
    const remaining = count - 1 - k;
    let best = -1;
    for (let c = next; c < candidates.length - remaining; c += 1) {
      if (best < 0 || Math.abs(candidates[c].index - target) < Math.abs(candidates[best].index - target)) best = c;
    }
    if (best < 0) break;
    cuts.push(candidates[best].cut);
    next = best + 1;
  }

  // A cut on the top bound would leave a last band of one number beside a band ending on that same
  // number ("70–80 | 80"); one more step keeps every band a range, and every value in its band.
  const top = cuts.length > 0 && cuts[cuts.length - 1] === upper ? roundTo(upper + step, decimals) : upper;
  const bounds = [lower, ...cuts, top];
  const total = bounds.length - 1;
  const bands = bounds.slice(0, -1).map((from, j) => ({
    lower: from,
    upper: bounds[j + 1],
    swatch: total === 1 ? middle : palette[Math.round((j * (palette.length - 1)) / (total - 1))],
    last: j === total - 1,
  }));
  return { bands, step, decimals, count: values.length, min, max };
}

// The band a value falls in: lower ≤ v < upper, the last band holding its upper bound.
export function bandOf(scale: Bands, value: number): Band | null {
  const v = Object.is(value, -0) ? 0 : value;
  return scale.bands.find((band) => v >= band.lower && (v < band.upper || (band.last && v <= band.upper))) ?? null;
}

// Legend numbers: up to two decimals for a single value, else the step's decimals.
export function scaleDecimals(scale: Bands): number {
  return scale.min === scale.max ? 2 : scale.decimals;
}

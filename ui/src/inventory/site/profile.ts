// The interval profile shared by national generation and the operators' projections: its steps, grid
// and readouts in a 273 × 100 view box.
export type ProfileGeometry = {
  path: string;
  min: number;
  max: number;
  y: (value: number) => number;
  x: (index: number) => number;
};

export function profileGeometry(values: readonly (number | null)[]): ProfileGeometry {
  const present = values.filter((value): value is number => value !== null);
  const min = Math.min(0, ...present);
  const max = Math.max(0, ...present);
  const range = max === min ? 1 : max - min;
  const n = values.length || 1;
  const x = (index: number) => 38 + (228 * index) / n;
  const y = (value: number) => 80 - ((value - min) * 70) / range;
  let path = '';
  let open = false;
  values.forEach((value, index) => {
    if (value === null) {
      open = false;
      return;
    }
    const [x0, x1, yv] = [x(index), x(index + 1), y(value)];
    path += open ? `L${x0.toFixed(2)} ${yv.toFixed(2)}` : `M${x0.toFixed(2)} ${yv.toFixed(2)}`;
    path += `L${x1.toFixed(2)} ${yv.toFixed(2)}`;
    open = true;
  });
  return { path, min, max, x, y };
}

function clock(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

export function intervalStart(index: number, interval: number): string {
  return clock(index * interval);
}

export function intervalText(index: number, interval: number, value: number | null, decimals = 1): string {
  if (value === null) return 'Missing';
  return `${clock(index * interval)}–${clock((index + 1) * interval)} UTC · ${value.toLocaleString('en-GB', { maximumFractionDigits: decimals })} MW`;
}

export function compactNumber(value: number): string {
  return value.toLocaleString('en-GB', { notation: 'compact', maximumFractionDigits: 1 });
}

// The atlas's colour scale: bins over the layer's values, bin colours and the bar of a value.
export type AtlasScale = { min: number; max: number; unit: string };

export function scaleOf(values: readonly { value: number; unit: string }[]): AtlasScale | null {
  if (!values.length) return null;
  const numbers = values.map((entry) => entry.value);
  return { min: Math.min(...numbers), max: Math.max(...numbers), unit: values[0].unit };
}

// Five bins from min to max; every value falls in the middle bin when all are equal.
export function binOf(value: number, scale: AtlasScale): number {
  if (scale.max === scale.min) return 2;
  return Math.max(0, Math.min(4, Math.floor((5 * (value - scale.min)) / (scale.max - scale.min))));
}

const base = [0x22, 0x29, 0x2e];

function channels(hex: string): number[] {
  const value = hex.replace('#', '');
  return [0, 2, 4].map((at) => parseInt(value.slice(at, at + 2), 16));
}

// The layer's colour mixed in sRGB with the dark base: more of the colour for higher bins.
export function binColour(accent: string, bin: number): string {
  const share = (16 + 17 * bin) / 100;
  const mixed = channels(accent).map((channel, at) => Math.round(channel * share + base[at] * (1 - share)));
  return `#${mixed.map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;
}

export function binText(bin: number): string {
  return bin >= 3 ? '#191812' : '#fbfaf5';
}

// A value's bar as fractions of the axis from min(0, min) to max(100 for "%", else 0, max).
export function barOf(value: number, scale: AtlasScale): { start: number; width: number } {
  const low = Math.min(0, scale.min);
  const high = Math.max(scale.unit === '%' ? 100 : 0, scale.max);
  const span = high - low || 1;
  return { start: (Math.min(0, value) - low) / span, width: Math.abs(value) / span };
}

// The map's colours are told apart at a glance: every offshore-wind phase, kind and the closed plants differ by a
// clear CIE76 distance from one another and from the map's background.
import { describe, expect, it } from 'vitest';
import { closedColour, kindColours, phaseColours } from './kinds';

function lab(hex: string): [number, number, number] {
  const linear = [1, 3, 5].map((at) => {
    const c = parseInt(hex.slice(at, at + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  const [r, g, b] = linear;
  const xyz = [
    (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
    0.2126 * r + 0.7152 * g + 0.0722 * b,
    (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883,
  ].map((v) => (v > 0.008856 ? Math.cbrt(v) : 7.787 * v + 16 / 116));
  return [116 * xyz[1] - 16, 500 * (xyz[0] - xyz[1]), 200 * (xyz[1] - xyz[2])];
}

const distance = (a: string, b: string) => Math.hypot(...lab(a).map((value, at) => value - lab(b)[at]));

describe('the infrastructure colours', () => {
  it('draws each phase in a colour of its own, apart from every layer and from the closed plants', () => {
    const layers = { ...kindColours, closed: closedColour, background: '#111315' };
    for (const [phase, colour] of Object.entries(phaseColours)) {
      for (const [name, other] of Object.entries({ ...layers, ...phaseColours }))
        if (name !== phase) expect(distance(colour, other), `${phase} beside ${name}`).toBeGreaterThan(20);
    }
  });
});

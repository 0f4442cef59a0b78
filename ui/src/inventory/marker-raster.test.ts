import { describe, expect, it } from 'vitest';
import type { MarkerLayer } from './marker-layers';
import { MarkerRaster, markerRadius, type MarkerStyle, type MarkerView, type Painted } from './marker-raster';

// A canvas of `width` × `height` pixels that keeps what was painted on it.
function canvas(width: number, height: number) {
  let painted: Painted | null = null;
  const raster = new MarkerRaster();
  const paint = (layers: MarkerLayer[], at: MarkerView, style: (layer: string) => MarkerStyle, ratio = 1) =>
    (painted = raster.paint(width, height, layers, at, style, ratio));
  // Only the box is copied onto the canvas: outside it the canvas stays clear.
  const pixel = (x: number, y: number) => {
    const { pixels, box } = painted!;
    const inside = x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
    return inside ? [...pixels.slice((y * width + x) * 4, (y * width + x) * 4 + 4)] : [0, 0, 0, 0];
  };
  const area = () =>
    [...(painted?.pixels ?? [])].reduce((sum, value, index) => (index % 4 === 3 ? sum + value / 255 : sum), 0);
  return { paint, pixel, area, box: () => painted?.box };
}

const layer = (name: string, ...points: number[]) => ({ layer: name, points: Float32Array.from(points) });
const view = { x: 0, y: 0, scale: 1 };
const colours: Record<string, string> = { generation: '#efb16c', hydro: '#67b6df' };
const shown = (layer: string) => ({ colour: colours[layer], opacity: 1 });

describe('MarkerRaster', () => {
  it("draws a dot as a disc of the marker's size in its layer's colour, at its place in the view", () => {
    const { paint, pixel, area, box } = canvas(30, 20);
    paint([layer('generation', 12.5, 8.5)], { x: 2, y: 1, scale: 2 }, shown);
    // Map (12.5, 8.5) is (21, 15) in the view's pixels.
    expect(pixel(20, 15)).toEqual([0xef, 0xb1, 0x6c, 255]);
    expect(pixel(21, 14)).toEqual([0xef, 0xb1, 0x6c, 255]);
    expect(area()).toBeCloseTo(Math.PI * markerRadius ** 2, 0);
    expect(pixel(24, 15)[3]).toBe(0);
    expect(pixel(21, 11)[3]).toBe(0);
    // The box to copy holds the whole dot and little more.
    expect(box()).toEqual({ x: 19, y: 13, width: 5, height: 5 });
  });

  it('draws the dot the same size in CSS pixels on a screen of twice the pixels', () => {
    const { paint, area } = canvas(40, 40);
    paint([layer('generation', 10, 10)], view, shown, 2);
    expect(area()).toBeCloseTo(Math.PI * (2 * markerRadius) ** 2, 0);
  });

  it('lays later layers over earlier ones, and shows the overlaps of a dimmed layer once', () => {
    const { paint, pixel } = canvas(20, 20);
    paint([layer('hydro', 5.5, 5.5), layer('generation', 5.5, 5.5)], view, shown);
    expect(pixel(5, 5)).toEqual([0xef, 0xb1, 0x6c, 255]);
    // Two dots of a layer at a fifth of its opacity, one over the other, are as one; drawn again, the
    // canvas starts clear.
    const dimmed = () => ({ colour: colours.hydro, opacity: 0.2 });
    paint([layer('hydro', 5.5, 5.5, 5.5, 5.5, 6, 5.5)], view, dimmed);
    expect(pixel(5, 5)).toEqual([0x67, 0xb6, 0xdf, 51]);
    // Half a dimmed dot over an opaque one blends the two.
    paint([layer('generation', 5.5, 5.5), layer('hydro', 5.5, 5.5)], view, (name) => ({
      colour: colours[name],
      opacity: name === 'hydro' ? 0.5 : 1,
    }));
    const mix = (a: number, b: number) => Math.round((a + b) / 2);
    expect(pixel(5, 5)).toEqual([mix(0xef, 0x67), mix(0xb1, 0xb6), mix(0x6c, 0xdf), 255]);
  });

  it('draws the part of a dot on the canvas, leaves out dots wholly off it, and paints nothing without dots', () => {
    const { paint, area } = canvas(10, 10);
    paint([layer('generation', -3, 5, 5, -3, 13, 5, 5, 13, 0, 5)], view, shown);
    expect(area()).toBeCloseTo((Math.PI * markerRadius ** 2) / 2, 0);
    expect(paint([layer('generation')], view, shown)).toBeNull();
  });

  it('clears what an earlier drawing left, on a canvas of the same size, of another shape or of fewer pixels', () => {
    const raster = new MarkerRaster();
    const area = (painted: Painted | null) =>
      [...painted!.pixels].reduce((sum, value, index) => (index % 4 === 3 ? sum + value / 255 : sum), 0);
    const dot = Math.PI * markerRadius ** 2;
    raster.paint(40, 10, [layer('generation', 35, 5)], view, shown, 1);
    expect(area(raster.paint(40, 10, [layer('generation', 5, 5)], view, shown, 1))).toBeCloseTo(dot, 0);
    raster.paint(40, 10, [layer('generation', 20, 8)], view, shown, 1);
    expect(area(raster.paint(10, 40, [layer('generation', 5, 35)], view, shown, 1))).toBeCloseTo(dot, 0);
    // Drawn after a larger one, a small canvas gets its own pixels only, none of the larger's dots.
    raster.paint(10, 40, [layer('generation', 5, 5), layer('generation', 5, 12)], view, shown, 1);
    const small = raster.paint(8, 8, [layer('generation', 5, 5)], view, shown, 1);
    expect(small!.pixels).toHaveLength(8 * 8 * 4);
    expect(area(small)).toBeCloseTo(dot, 0);
  });
});

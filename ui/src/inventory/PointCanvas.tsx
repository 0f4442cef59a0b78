// The map's dots on one canvas over the outlines. Tens of thousands of records as SVG paths, or as
// canvas arcs, cost the browser hundreds of milliseconds of rasterising on every paint; here each dot
// is stamped into the canvas's pixels directly and the bitmap handed over once. Hover and clicks find
// the record under the pointer from the same points, so nothing is lost by the dots not being elements.
import { useLayoutEffect, useRef } from 'react';
import { layerColour } from './kinds';

// Each layer's points in map units, x and y interleaved.
export type PointLayer = { layer: string; points: Float64Array };

type View = { x: number; y: number; w: number; h: number };

type Props = {
  layers: readonly PointLayer[];
  view: View;
  width: number;
  height: number;
  scale: number;
  // The kind whose layer button is pointed at: the other layers fade.
  emphasis: string | null;
};

// RGBA pixels, as in ImageData.
export type Pixels = { data: Uint8ClampedArray; width: number; height: number };

export function layerDimmed(layer: string, emphasis: string | null): boolean {
  return emphasis !== null && !layer.startsWith(emphasis) && !(emphasis === 'generation' && layer.startsWith('phase:'));
}

// A dot's radius in CSS pixels: the same 4-pixel disc at every zoom.
const dotRadius = 2;

// The pixels a disc covers around the pixel that holds its centre, each with the share of it covered
// (from 4 x 4 samples), so that the dot's edge is smoothed like a drawn circle's.
function discStamp(radius: number): { dx: number[]; dy: number[]; cover: number[] } {
  const stamp = { dx: [] as number[], dy: [] as number[], cover: [] as number[] };
  const reach = Math.ceil(radius);
  for (let dy = -reach; dy <= reach; dy += 1) {
    for (let dx = -reach; dx <= reach; dx += 1) {
      let inside = 0;
      for (let sy = 0; sy < 4; sy += 1) {
        for (let sx = 0; sx < 4; sx += 1) {
          if (Math.hypot(dx + (sx + 0.5) / 4 - 0.5, dy + (sy + 0.5) / 4 - 0.5) <= radius) inside += 1;
        }
      }
      if (inside === 0) continue;
      stamp.dx.push(dx);
      stamp.dy.push(dy);
      stamp.cover.push(inside / 16);
    }
  }
  return stamp;
}

function rgb(colour: string): [number, number, number] {
  const value = Number.parseInt(colour.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

// Stamps every layer's dots into cleared pixels at `ratio` device pixels per CSS pixel. A layer is
// laid over the ones before it as a whole: its own dots that overlap are covered once, so a faded
// layer stays evenly faded. Typed arrays and one bounds check per dot away from the edges keep the
// tens of thousands of dots to a few milliseconds.
export function paintPoints(pixels: Pixels, { layers, view, scale, emphasis }: Omit<Props, 'width' | 'height'>, ratio: number): void {
  const { data, width, height } = pixels;
  const stamp = discStamp(dotRadius * ratio);
  const reach = Math.ceil(dotRadius * ratio);
  const parts = stamp.cover.length;
  const offsets = Int32Array.from(stamp.dx, (dx, part) => stamp.dy[part] * width + dx);
  const shares = Float32Array.from(stamp.cover);
  const cover = new Float32Array(width * height);
  const touched = new Int32Array(width * height);
  const k = scale * ratio;
  for (const { layer, points } of layers) {
    let count = 0;
    for (let index = 0; index < points.length; index += 2) {
      const cx = Math.floor((points[index] - view.x) * k);
      const cy = Math.floor((points[index + 1] - view.y) * k);
      if (cx < -reach || cy < -reach || cx >= width + reach || cy >= height + reach) continue;
      const inside = cx >= reach && cy >= reach && cx < width - reach && cy < height - reach;
      const centre = cy * width + cx;
      for (let part = 0; part < parts; part += 1) {
        if (!inside) {
          const x = cx + stamp.dx[part];
          const y = cy + stamp.dy[part];
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
        }
        const at = centre + offsets[part];
        const before = cover[at];
        if (before === 0) touched[count++] = at;
        if (shares[part] > before) cover[at] = shares[part];
      }
    }
    const [r, g, b] = rgb(layerColour(layer));
    const alpha = layerDimmed(layer, emphasis) ? 0.2 : 1;
    for (let index = 0; index < count; index += 1) {
      const at = touched[index];
      const source = cover[at] * alpha;
      const offset = at * 4;
      const below = (data[offset + 3] / 255) * (1 - source);
      const total = source + below;
      data[offset] = (r * source + data[offset] * below) / total;
      data[offset + 1] = (g * source + data[offset + 1] * below) / total;
      data[offset + 2] = (b * source + data[offset + 2] * below) / total;
      data[offset + 3] = total * 255;
      cover[at] = 0;
    }
  }
}

export function PointCanvas({ layers, view, width, height, scale, emphasis }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // Drawn again only when the dots or the view change, not on every hover.
  useLayoutEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const [pixelWidth, pixelHeight] = [Math.round(width * ratio), Math.round(height * ratio)];
    if (element.width !== pixelWidth) element.width = pixelWidth;
    if (element.height !== pixelHeight) element.height = pixelHeight;
    const pixels = context.createImageData(pixelWidth, pixelHeight);
    paintPoints(pixels, { layers, view, scale, emphasis }, ratio);
    context.putImageData(pixels, 0, 0);
  }, [layers, view.x, view.y, view.w, view.h, width, height, scale, emphasis]);
  return <canvas ref={canvas} className="inventory-points" style={{ width, height }} aria-hidden="true" />;
}

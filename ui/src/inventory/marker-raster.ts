// The map's dots drawn into the canvas's pixels by the page itself. A dot is a disc of coverage worked
// out once for each of a few sub-pixel offsets, so tens of thousands of dots cost a few milliseconds,
// where as many arcs on a 2D context cost tens. The dots of one layer merge into one shape before the
// layer is laid over those below, so a dimmed layer shows its overlaps once, as one shape would.
import { europe, mapScale } from './camera';
import type { MarkerLayer } from './marker-layers';

// A dot is 4 px across at every zoom.
export const markerRadius = 2;

export type MarkerStyle = { colour: string; opacity: number };
// The part of the map the canvas shows: its top left corner in map units, and CSS pixels per map unit.
export type MarkerView = { x: number; y: number; scale: number };

// Sub-pixel offsets per axis, and samples per pixel side when working out a disc's coverage.
const offsets = 4;
const samples = 12;

type Discs = { size: number; coverage: Uint8Array[] };
const discsOfRadius = new Map<number, Discs>();

// The coverage (0-255) of a disc of `radius` pixels over a square of `size` pixels, for each offset of
// its centre from `radius` past the square's corner, in steps of 1 / offsets of a pixel.
function discs(radius: number): Discs {
  let made = discsOfRadius.get(radius);
  if (made) return made;
  const size = Math.ceil(2 * radius) + 1;
  const coverage: Uint8Array[] = [];
  for (let oy = 0; oy < offsets; oy += 1)
    for (let ox = 0; ox < offsets; ox += 1) {
      const cx = radius + (ox + 0.5) / offsets;
      const cy = radius + (oy + 0.5) / offsets;
      const disc = new Uint8Array(size * size);
      for (let py = 0; py < size; py += 1)
        for (let px = 0; px < size; px += 1) {
          let inside = 0;
          for (let sy = 0; sy < samples; sy += 1)
            for (let sx = 0; sx < samples; sx += 1) {
              const dx = px + (sx + 0.5) / samples - cx;
              const dy = py + (sy + 0.5) / samples - cy;
              if (dx * dx + dy * dy <= radius * radius) inside += 1;
            }
          disc[py * size + px] = Math.round((inside * 255) / (samples * samples));
        }
      coverage.push(disc);
    }
  discsOfRadius.set(radius, (made = { size, coverage }));
  return made;
}

export type Painted = {
  pixels: Uint8ClampedArray<ArrayBuffer>;
  box: { x: number; y: number; width: number; height: number };
};

// The pixels of a drawing, kept for the next one: a canvas of as many pixels or fewer draws into them
// as they are, already in memory.
export class MarkerRaster {
  #pixels = new Uint8ClampedArray(new ArrayBuffer(0));
  #coverage = new Uint8Array(0);
  #touched = new Int32Array(0);
  // The bytes of the rows the last drawing touched: the rest of the pixels are still clear.
  #drawn = { from: 0, to: 0 };

  // The layers' dots on a clear canvas of `width` × `height` pixels, `ratio` to a CSS pixel, as RGBA
  // (straight alpha, as ImageData holds it) with the box that holds every dot; null when no dot falls
  // on it.
  paint(
    width: number,
    height: number,
    layers: readonly MarkerLayer[],
    view: MarkerView,
    style: (layer: string) => MarkerStyle,
    ratio: number,
  ): Painted | null {
    if (width < 1 || height < 1 || !layers.some((layer) => layer.points.length)) return null;
    // The coverage is left clear by every drawing; of the pixels, only the rows the last one touched.
    if (this.#coverage.length < width * height) {
      this.#pixels = new Uint8ClampedArray(width * height * 4);
      this.#coverage = new Uint8Array(width * height);
      this.#touched = new Int32Array(width * height);
    } else this.#pixels.fill(0, this.#drawn.from, this.#drawn.to);
    this.#drawn = { from: 0, to: 0 };
    const pixels = new Uint32Array(this.#pixels.buffer, 0, width * height);
    const radius = markerRadius * ratio;
    const { size, coverage: disc } = discs(radius);
    const stamps = disc.map((shape) => stampOf(shape, size, width));
    const placing: Placing = {
      x: view.x,
      y: view.y,
      scale: view.scale * ratio,
      radius,
      size,
      width,
      height,
      disc,
      stamps,
    };
    const bounds = Int32Array.of(width, height, 0, 0);
    for (const { layer, points } of layers) {
      const count = stampLayer(points, placing, this.#coverage, this.#touched, bounds);
      lay(pixels, this.#coverage, this.#touched, count, style(layer));
    }
    const [leftmost, topmost, right, bottom] = bounds;
    if (right <= leftmost) return null;
    const [x, y] = [Math.max(0, leftmost), Math.max(0, topmost)];
    const box = { x, y, width: Math.min(width, right) - x, height: Math.min(height, bottom) - y };
    this.#drawn = { from: y * width * 4, to: (y + box.height) * width * 4 };
    return { pixels: this.#pixels.subarray(0, width * height * 4), box };
  }
}

// How a drawing places its dots: the view in canvas pixels, the dot's size and its stamps.
type Placing = MarkerView & {
  radius: number;
  size: number;
  width: number;
  height: number;
  disc: Uint8Array[];
  stamps: { at: Int32Array; amount: Uint8Array }[];
};

// One layer's dots as coverage, the pixels each first covers listed in `touched`, and the box that holds
// them (left, top, right, bottom) grown to hold them too; returns how many pixels were listed. The
// dots' loop lives apart from the drawing's, where nothing calls back to the page: the page's style
// of a layer would send the compiled loop back to the interpreter on the first paint.
function stampLayer(
  points: Float32Array,
  placing: Placing,
  coverage: Uint8Array,
  touched: Int32Array,
  bounds: Int32Array,
): number {
  const { x: viewX, y: viewY, scale, radius, size, width, height, disc, stamps } = placing;
  let [leftmost, topmost, right, bottom] = bounds;
  let count = 0;
  for (let index = 0; index < points.length; index += 2) {
    const left = (points[index] - viewX) * scale - radius;
    const top = (points[index + 1] - viewY) * scale - radius;
    if (left >= width || top >= height || left + size <= 0 || top + size <= 0) continue;
    const x0 = Math.floor(left);
    const y0 = Math.floor(top);
    const offset = Math.floor((top - y0) * offsets) * offsets + Math.floor((left - x0) * offsets);
    leftmost = Math.min(leftmost, x0);
    topmost = Math.min(topmost, y0);
    right = Math.max(right, x0 + size);
    bottom = Math.max(bottom, y0 + size);
    // Most dots lie wholly on the canvas and take the short way.
    if (x0 < 0 || y0 < 0 || x0 + size > width || y0 + size > height) {
      count = clippedStamp(coverage, touched, count, disc[offset], size, x0, y0, width, height);
      continue;
    }
    const { at, amount } = stamps[offset];
    const corner = y0 * width + x0;
    for (let part = 0; part < at.length; part += 1) {
      const pixel = corner + at[part];
      const now = coverage[pixel];
      if (amount[part] <= now) continue;
      if (now === 0) touched[count++] = pixel;
      coverage[pixel] = amount[part];
    }
  }
  bounds.set([leftmost, topmost, right, bottom]);
  return count;
}

// A disc's covered pixels, as offsets from its corner in a canvas `width` pixels wide.
function stampOf(shape: Uint8Array, size: number, width: number): { at: Int32Array; amount: Uint8Array } {
  const at: number[] = [];
  const amount: number[] = [];
  for (let index = 0; index < shape.length; index += 1)
    if (shape[index]) {
      at.push(Math.floor(index / size) * width + (index % size));
      amount.push(shape[index]);
    }
  return { at: Int32Array.from(at), amount: Uint8Array.from(amount) };
}

// A dot across the canvas's edge: only its pixels on the canvas.
function clippedStamp(
  coverage: Uint8Array,
  touched: Int32Array,
  count: number,
  shape: Uint8Array,
  size: number,
  x0: number,
  y0: number,
  width: number,
  height: number,
): number {
  for (let dy = Math.max(0, -y0); dy < size && y0 + dy < height; dy += 1)
    for (let dx = Math.max(0, -x0); dx < size && x0 + dx < width; dx += 1) {
      const amount = shape[dy * size + dx];
      const pixel = (y0 + dy) * width + x0 + dx;
      if (amount <= coverage[pixel]) continue;
      if (coverage[pixel] === 0) touched[count++] = pixel;
      coverage[pixel] = amount;
    }
  return count;
}

// Lays a layer's coverage in its colour over the pixels drawn so far, clearing the coverage for the
// next layer. A pixel nothing covers yet takes the colour as it is; one already covered is blended
// (straight alpha, as ImageData holds it).
function lay(pixels: Uint32Array, coverage: Uint8Array, touched: Int32Array, count: number, style: MarkerStyle) {
  const rgb = Number.parseInt(style.colour.slice(1), 16);
  const red = rgb >> 16;
  const green = (rgb >> 8) & 255;
  const blue = rgb & 255;
  // ImageData's bytes are R, G, B, A in turn: a little-endian word holds them backwards.
  const colour = (blue << 16) | (green << 8) | red;
  const opacity = style.opacity / 255;
  for (let index = 0; index < count; index += 1) {
    const at = touched[index];
    const alpha = coverage[at] * opacity;
    coverage[at] = 0;
    const under = pixels[at];
    if (under === 0) {
      pixels[at] = (((alpha * 255 + 0.5) << 24) | colour) >>> 0;
      continue;
    }
    const below = ((under >>> 24) / 255) * (1 - alpha);
    const whole = alpha + below;
    const r = (red * alpha + (under & 255) * below) / whole;
    const g = (green * alpha + ((under >>> 8) & 255) * below) / whole;
    const b = (blue * alpha + ((under >>> 16) & 255) * below) / whole;
    pixels[at] = (((whole * 255 + 0.5) << 24) | ((b + 0.5) << 16) | ((g + 0.5) << 8) | (r + 0.5)) >>> 0;
  }
}

// The raster every drawing of the map's dots uses (each copies its pixels out at once), so that the
// paints ahead leave its pixels in memory for the first paint.
export const mapRaster = new MarkerRaster();

// Paints `layers` off screen ahead of the map's first paint, so that it runs this code compiled: run for
// the first time it takes several times as long. Over Europe on a surface of a common size, then closer
// in, where dots cross the edges, so that every path of the dots' loop has run: one that has not would
// send the compiled loop back to the interpreter.
export function paintAhead(layers: readonly MarkerLayer[], ratio: number): void {
  const [width, height] = [960, 440];
  for (const zoom of [europe.zoom, 4]) {
    const scale = mapScale(zoom, width, height);
    const view = { x: europe.x - width / 2 / scale, y: europe.y - height / 2 / scale, scale };
    const [pixelsWide, pixelsHigh] = [Math.round(width * ratio), Math.round(height * ratio)];
    mapRaster.paint(pixelsWide, pixelsHigh, layers, view, () => ({ colour: '#000000', opacity: 1 }), ratio);
  }
}

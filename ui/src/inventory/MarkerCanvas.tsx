// The map's dots on a canvas of the surface's size, drawn whenever the view, the dots or the emphasis
// change. Tens of thousands of dots as document shapes cost the browser far more to lay out and paint.
import { useLayoutEffect, useRef, useState } from 'react';
import type { MarkerLayer } from './marker-layers';
import { MarkerRaster, type MarkerStyle, type MarkerView, type Painted } from './marker-raster';

type Props = {
  layers: readonly MarkerLayer[];
  view: MarkerView;
  width: number;
  height: number;
  style: (layer: string) => MarkerStyle;
};

export function MarkerCanvas({ layers, view, width, height, style }: Props) {
  const ref = useRef<HTMLCanvasElement>(null);
  const [raster] = useState(() => new MarkerRaster());
  // The part of the canvas the last drawing covered, and the canvas's size then: a canvas given a new
  // size starts clear, and otherwise only that part needs clearing.
  const drawn = useRef<{ width: number; height: number; box: Painted['box'] } | null>(null);
  const ratio = window.devicePixelRatio || 1;
  const { x, y, scale } = view;
  // Drawn before the browser paints, so that the dots come with the frame that shows the map.
  useLayoutEffect(() => {
    const canvas = ref.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return;
    const painted = raster.paint(canvas.width, canvas.height, layers, { x, y, scale }, style, ratio);
    const last = drawn.current;
    if (last && last.width === canvas.width && last.height === canvas.height)
      context.clearRect(last.box.x, last.box.y, last.box.width, last.box.height);
    drawn.current = painted ? { width: canvas.width, height: canvas.height, box: painted.box } : null;
    if (!painted) return;
    // Only the part that holds dots is copied: the rest is clear.
    const { pixels, box } = painted;
    context.putImageData(new ImageData(pixels, canvas.width, canvas.height), 0, 0, box.x, box.y, box.width, box.height);
  }, [raster, layers, x, y, scale, width, height, style, ratio]);
  return (
    <canvas
      ref={ref}
      className="inventory-markers"
      width={Math.round(width * ratio)}
      height={Math.round(height * ratio)}
      style={{ width, height }}
      aria-hidden="true"
    />
  );
}

// The map's dots on a canvas over the surface, drawn whenever the view, the dots or the emphasis
// change. Tens of thousands of dots as document shapes cost the browser far more to lay out and paint.
import { useLayoutEffect, useRef } from 'react';
import type { MarkerLayer } from './marker-layers';
import { mapRaster, type MarkerStyle, type MarkerView } from './marker-raster';

type Props = {
  layers: readonly MarkerLayer[];
  view: MarkerView;
  width: number;
  height: number;
  style: (layer: string) => MarkerStyle;
};

export function MarkerCanvas({ layers, view, width, height, style }: Props) {
  const ref = useRef<HTMLCanvasElement>(null);
  const ratio = window.devicePixelRatio || 1;
  const { x, y, scale } = view;
  // Drawn before the browser paints, so that the dots come with the frame that shows the map.
  useLayoutEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const [pixelsWide, pixelsHigh] = [Math.round(width * ratio), Math.round(height * ratio)];
    const painted = mapRaster.paint(pixelsWide, pixelsHigh, layers, { x, y, scale }, style, ratio);
    // The canvas covers only the part of the surface that holds dots: the browser copies every pixel of
    // a drawn canvas over to the compositor, and over the whole of Europe the dots take a small part of
    // the surface. Along a side not a whole number of pixels long the browser stretches the canvas's
    // pixels to fit, and how depends on the canvas's extent: there the canvas spans the whole surface,
    // so that the dots land on the same screen pixels whatever part of it they take.
    const whole = (length: number) => Number.isInteger(length * ratio);
    const [left, right] =
      painted && whole(width) ? [painted.box.x, painted.box.x + painted.box.width] : [0, pixelsWide];
    const [top, bottom] =
      painted && whole(height) ? [painted.box.y, painted.box.y + painted.box.height] : [0, pixelsHigh];
    const [canvasWide, canvasHigh] = painted ? [right - left, bottom - top] : [0, 0];
    if (canvas.width !== canvasWide || canvas.height !== canvasHigh) {
      // A canvas given a new size starts clear.
      canvas.width = canvasWide;
      canvas.height = canvasHigh;
    }
    const [across, down] = [width / pixelsWide, height / pixelsHigh];
    Object.assign(canvas.style, {
      left: `${left * across}px`,
      top: `${top * down}px`,
      width: `${canvasWide * across}px`,
      height: `${canvasHigh * down}px`,
    });
    if (!painted) return;
    const context = canvas.getContext('2d');
    if (!context) return;
    // Only the box holds dots: where the canvas reaches past it, what an earlier drawing left is cleared.
    if (canvasWide !== painted.box.width || canvasHigh !== painted.box.height)
      context.clearRect(0, 0, canvasWide, canvasHigh);
    const { x: boxX, y: boxY, width: boxWide, height: boxHigh } = painted.box;
    const pixels = new ImageData(painted.pixels, pixelsWide, pixelsHigh);
    context.putImageData(pixels, -left, -top, boxX, boxY, boxWide, boxHigh);
  }, [layers, x, y, scale, width, height, style, ratio]);
  return <canvas ref={ref} className="inventory-markers" width={0} height={0} aria-hidden="true" />;
}

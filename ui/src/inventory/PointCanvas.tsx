// The map's dots on one canvas over the outlines. Tens of thousands of records as SVG cost the browser
// a path it parses, keeps and rasterises; a canvas takes them as one bitmap drawn in a few
// milliseconds. Hover and clicks find the record under the pointer from the same points, so nothing
// is lost by the dots not being elements.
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

export function layerDimmed(layer: string, emphasis: string | null): boolean {
  return emphasis !== null && !layer.startsWith(emphasis) && !(emphasis === 'generation' && layer.startsWith('phase:'));
}

// A dot's radius in CSS pixels: the same 4-pixel disc at every zoom.
export const dotRadius = 2;

export function drawPoints(context: CanvasRenderingContext2D, { layers, view, width, height, scale, emphasis }: Props, ratio: number): void {
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, width * ratio, height * ratio);
  const k = scale * ratio;
  const radius = dotRadius * ratio;
  const right = width * ratio + radius;
  const bottom = height * ratio + radius;
  for (const { layer, points } of layers) {
    context.globalAlpha = layerDimmed(layer, emphasis) ? 0.2 : 1;
    context.fillStyle = layerColour(layer);
    context.beginPath();
    for (let index = 0; index < points.length; index += 2) {
      const x = (points[index] - view.x) * k;
      const y = (points[index + 1] - view.y) * k;
      if (x < -radius || y < -radius || x > right || y > bottom) continue;
      context.moveTo(x + radius, y);
      context.arc(x, y, radius, 0, 2 * Math.PI);
    }
    // One fill per layer: overlapping dots of a layer are covered once, as one dimmed layer should be.
    context.fill();
  }
  context.globalAlpha = 1;
}

export function PointCanvas(props: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const { layers, view, width, height, scale, emphasis } = props;
  // Drawn again only when the dots or the view change, not on every hover.
  useLayoutEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const [pixelWidth, pixelHeight] = [Math.round(width * ratio), Math.round(height * ratio)];
    if (element.width !== pixelWidth) element.width = pixelWidth;
    if (element.height !== pixelHeight) element.height = pixelHeight;
    drawPoints(context, { layers, view, width, height, scale, emphasis }, ratio);
  }, [layers, view.x, view.y, view.w, view.h, width, height, scale, emphasis]);
  return <canvas ref={canvas} className="inventory-points" style={{ width, height }} aria-hidden="true" />;
}

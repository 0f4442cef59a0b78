// The map's camera: its bounds, the pixel scale of a surface, zooming about a point, and the views of
// Europe and of one country's assets.
import { canvasViewMinimum } from '../layout/use-canvas-minimum';
import { project } from './projection';

export type Camera = { x: number; y: number; zoom: number };

export const europe: Camera = { x: 284.5, y: 209.5, zoom: 1 };
export const minZoom = 0.6;
export const maxZoom = 24;

export function clampZoom(zoom: number): number {
  return Math.min(maxZoom, Math.max(minZoom, zoom));
}

// Pixels per map unit on a surface of this size.
export function mapScale(zoom: number, width: number, height: number): number {
  return zoom * Math.min(width / 485, Math.max(152, height / 2) / 423);
}

// The map point under a surface pixel (the view box is centred on the camera).
export function pointAt(
  camera: Camera,
  scale: number,
  width: number,
  height: number,
  px: number,
  py: number,
): [number, number] {
  return [camera.x + (px - width / 2) / scale, camera.y + (py - height / 2) / scale];
}

// Zooms by `factor` so that the map point under the surface pixel (px, py) stays there.
export function zoomAbout(
  camera: Camera,
  factor: number,
  width: number,
  height: number,
  px: number,
  py: number,
): Camera {
  const zoom = clampZoom(camera.zoom * factor);
  const before = mapScale(camera.zoom, width, height);
  const after = mapScale(zoom, width, height);
  const [mx, my] = pointAt(camera, before, width, height, px, py);
  return { zoom, x: mx - (px - width / 2) / after, y: my - (py - height / 2) / after };
}

// The wheel's zoom factor: lines count 16 px and pages the viewport's height.
export function wheelFactor(deltaY: number, deltaMode: number, viewportHeight: number): number {
  const unit = deltaMode === 1 ? 16 : deltaMode === 2 ? viewportHeight : 1;
  return Math.exp(-Math.min(300, Math.max(-300, deltaY * unit)) * 0.002);
}

// The camera that fits a country's assets: those inside the map area, or all when none is inside.
export function fitCamera(coordinates: readonly [number, number][]): Camera {
  if (!coordinates.length) return europe;
  const points = coordinates.map(([lon, lat]) => project(lon, lat));
  const inside = points.filter(([x, y]) => x >= 42 && x <= 527 && y >= -2 && y <= 421);
  const used = inside.length ? inside : points;
  const xs = used.map(([x]) => x);
  const ys = used.map(([, y]) => y);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const zoom = Math.max(minZoom, Math.min(12, 385 / (x1 - x0), 325 / (y1 - y0)));
  return { x: (x0 + x1) / 2, y: (y0 + y1) / 2, zoom };
}

// The map keeps at least this much of the height under its toolbar, and the table below it room
// for its heading, column headers and two rows, where the height allows both.
export const surfaceMinimum = canvasViewMinimum;
export const tableMinimum = 80;
export const dividerHeight = 6;

// The height under the toolbar that the surface, the divider and the table share.
export function surfaceSpace(available: number): number {
  return Math.max(230, available);
}

// The surface's share of the height under the toolbar: the stored share within its bounds.
export function surfaceShare(stored: number, available: number): { share: number; min: number; max: number } {
  const height = surfaceSpace(available);
  const rest = height - dividerHeight - tableMinimum;
  const min = Math.max(20, Math.ceil((Math.min(surfaceMinimum, rest) / height) * 100));
  const max = Math.max(min, Math.min(80, Math.floor((rest / height) * 100)));
  return { share: Math.min(max, Math.max(min, stored)), min, max };
}

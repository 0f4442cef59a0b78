// Zoom and pan arithmetic of the market board (and the country atlas, which zooms the same way).
import { readLocal, writeLocal } from '../registers/storage-keys';

export type ZoomMode = 'auto' | 'fit' | number;

export const maxScale = 2;

// "fit" or a number, clamped to 0.05–2; anything else is no stored zoom.
export function parseZoom(value: string | null): ZoomMode {
  if (value === null) return 'auto';
  if (value === 'fit') return 'fit';
  if (!/^\s*-?(\d+(\.\d*)?|\.\d+)\s*$/.test(value)) return 'auto';
  const scale = Number(value);
  return Number.isFinite(scale) ? Math.min(maxScale, Math.max(0.05, scale)) : 'auto';
}

export const readZoom = (key: string): ZoomMode => parseZoom(readLocal(key));

export function storeZoom(key: string, mode: ZoomMode): void {
  if (mode === 'auto') return;
  writeLocal(key, mode === 'fit' ? 'fit' : String(Math.round(mode * 1000) / 1000));
}

export type Size = { width: number; height: number };

export const fitScale = (viewport: Size, bounds: Size): number =>
  Math.min((viewport.width - 2) / bounds.width, (viewport.height - 2) / bounds.height, maxScale);

export function effectiveScale(mode: ZoomMode, fit: number): number {
  if (mode === 'fit') return Math.max(0.05, fit);
  if (mode === 'auto') return Math.max(0.7, fit);
  return mode;
}

export const minScale = (fit: number): number => Math.min(0.3, Math.max(0.05, fit));

export const clampScale = (scale: number, fit: number): number => Math.min(maxScale, Math.max(minScale(fit), scale));

// Whether the view counts as fitted: the fit mode, or the automatic mode while the fit needs no zoom-in.
export const fitted = (mode: ZoomMode, fit: number): boolean => mode === 'fit' || (mode === 'auto' && fit >= 0.7);

// A wheel step's zoom factor: Control or Command with the wheel; lines count 16 px, pages a viewport.
export function wheelFactor(deltaY: number, deltaMode: number, viewportHeight: number): number {
  const unit = deltaMode === 1 ? 16 : deltaMode === 2 ? viewportHeight : 1;
  return Math.exp(-Math.min(120, Math.max(-120, deltaY * unit)) * 0.005);
}

// The view offset that keeps the board point under `anchor` (viewport pixels) in place across a zoom.
export function zoomAround(
  offset: { x: number; y: number },
  scale: number,
  next: number,
  anchor: { x: number; y: number },
) {
  const boardX = (anchor.x - offset.x) / scale;
  const boardY = (anchor.y - offset.y) / scale;
  return { x: anchor.x - boardX * next, y: anchor.y - boardY * next };
}

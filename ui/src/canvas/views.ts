// Canvas views, the stored view and arrangement, and the energy workspace envelope the root holds.
import type { EnergySnapshot } from '../energy/schema';
import { readLocal, storageKeys } from '../registers/storage-keys';
import { toArrangement, type Arrangement } from '../layout/panes';

export const canvasViews = ['grid', 'market', 'map', 'tree'] as const;
export type CanvasView = (typeof canvasViews)[number];

export const viewLabels: Record<CanvasView, string> = {
  grid: 'Map Grid',
  market: 'Futures',
  map: 'Infrastructure Map',
  tree: 'Tree View',
};

export function storedView(): CanvasView {
  const value = readLocal(storageKeys.layout);
  return (canvasViews as readonly (string | null)[]).includes(value) ? (value as CanvasView) : 'grid';
}

export function storedArrangement(): Arrangement {
  return toArrangement(readLocal(storageKeys.arrangement));
}

// The open energy workspace; its snapshot has passed the energy schema before it gets here.
export type Workspace = {
  projectId: string;
  captureId: string;
  countryItems: Record<string, string>;
  snapshot: EnergySnapshot | null;
};

// Before the back end answers, no energy project and no capture are open.
export const emptyWorkspace: Workspace = { projectId: '', captureId: '', countryItems: {}, snapshot: null };

export type Selection =
  | { kind: 'country'; code: string; metric?: string }
  | { kind: 'market'; capturedAt: string; item: string }
  | { kind: 'asset'; id: string }
  | { kind: 'file'; id: string }
  | { kind: 'snapshot'; id: string }
  | { kind: 'day'; date: string }
  | { kind: 'days'; dates: string[] }
  | { kind: 'checked'; ids: string[] };

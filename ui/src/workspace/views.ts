// Canvas views, the stored view and arrangement, and the energy workspace envelope the root holds.
import { z } from 'zod';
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

// The energy workspace's envelope; the snapshot inside it is checked by the energy views' own schema.
export const workspaceReply = z.object({
  projectId: z.string(),
  captureId: z.string(),
  countryItems: z.record(z.string(), z.string()),
  snapshot: z.record(z.string(), z.unknown()),
});

export type Workspace = {
  projectId: string;
  captureId: string;
  countryItems: Record<string, string>;
  snapshot: Record<string, unknown> | null;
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

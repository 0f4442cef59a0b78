// The built-in offline capture the page starts with: the catalogue's one bundled capture file under
// energy/catalogue/data/, imported here at build time and nowhere else, checked like any reply.
import bundledSnapshot from '../../../energy/catalogue/data/bundled-snapshot.json';
import { parseWorkspace, type EnergyWorkspace } from './schema';

// The built-in capture as a checked Workspace: no project, no capture id, no country items.
export function builtInWorkspace(): EnergyWorkspace | null {
  return parseWorkspace(
    { projectId: '', captureId: '', countryItems: {}, snapshot: bundledSnapshot },
    'The built-in snapshot',
  );
}

const rfc3339 = /^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$/i;

// The item id the back end stores a latest-feeds capture under: its time in UTC, hyphens for colons,
// nine fraction digits ("disk-item-energy-capture-2026-12-02T17-00-18.182000000Z"). An offset moves
// whole minutes, so the fraction is the one written.
export function latestCaptureId(capturedAt: string): string | null {
  const parts = rfc3339.exec(capturedAt);
  const moment = parts ? Date.parse(parts[1] + parts[3].toUpperCase()) : Number.NaN;
  if (!parts || Number.isNaN(moment)) return null;
  const seconds = new Date(moment).toISOString().slice(0, 19).replace(/:/g, '-');
  return `disk-item-energy-capture-${seconds}.${(parts[2] ?? '').padEnd(9, '0')}Z`;
}

const builtInCaptureId = latestCaptureId(bundledSnapshot.capturedAt);

// The open capture is the built-in example: the page's own copy (no capture id), or the back end's
// stored copy of it, which a new data folder opens with. Known from the id alone, before any list loads.
export function isBuiltInCapture(captureId: string): boolean {
  return captureId === '' || captureId === builtInCaptureId;
}

// Opening the energy workspace: the newest capture from the back end (refreshed first on request), checked
// before any view reads it, and the library snapshot holding the capture's project and items.
import { desktopMode, invoke } from '../bridge/bridge';
import { library } from '../library/library';
import { builtInWorkspace } from './built-in';
import type { LibrarySnapshot } from '../library/schema';
import type { EnergyWorkspace } from './schema';
import { checkCaptureWorkspace, UnreadableCapture } from './unreadable-captures';

// The capture opened but the library did not load: the capture still opens (its project, the
// Snapshots list), with the library's failure shown beside it.
export class LibraryNotLoaded extends Error {
  constructor(
    readonly workspace: EnergyWorkspace,
    readonly failure: unknown,
  ) {
    super('The folder library did not load.');
  }
}

// Whether a library snapshot already holds the capture's project and its items.
function holdsCapture(
  snapshot: LibrarySnapshot | null,
  workspace: Pick<EnergyWorkspace, 'projectId' | 'captureId' | 'countryItems'>,
): boolean {
  if (!snapshot || !snapshot.projects.some((project) => project.id === workspace.projectId)) return false;
  const wanted = new Set([workspace.captureId, ...Object.values(workspace.countryItems)].filter(Boolean));
  for (const item of snapshot.items) wanted.delete(item.id);
  return wanted.size === 0;
}

// The library as the capture left it: the snapshot read beside the capture when it already holds the
// capture's items, else read again (a first start stores the built-in capture while it is read).
async function reloadFor(
  early: Promise<LibrarySnapshot | null> | null,
  workspace: Pick<EnergyWorkspace, 'projectId' | 'captureId' | 'countryItems'>,
): Promise<void> {
  const snapshot = early ? await early.catch(() => null) : null;
  if (!holdsCapture(snapshot, workspace)) await library.reload();
}

// A capture the page cannot read still opens its project, so the library is reloaded before the
// failure goes on. At the start the library is read while the capture opens; a refresh stores a new
// capture, so its library is read after it.
export async function loadWorkspace(refresh: boolean): Promise<EnergyWorkspace | null> {
  if (!desktopMode) return builtInWorkspace();
  const command = refresh ? 'refresh_energy_workspace' : 'energy_workspace';
  const early = refresh ? null : library.reload();
  early?.catch(() => undefined);
  const reply = await invoke(command);
  let workspace: EnergyWorkspace;
  try {
    workspace = checkCaptureWorkspace(reply, `The reply of ${command}`);
  } catch (failure) {
    if (failure instanceof UnreadableCapture)
      await reloadFor(early, { projectId: failure.projectId, captureId: '', countryItems: {} });
    throw failure;
  }
  try {
    await reloadFor(early, workspace);
  } catch (failure) {
    throw new LibraryNotLoaded(workspace, failure);
  }
  return workspace;
}

let entryLoad: Promise<EnergyWorkspace | null> | null = null;

// The page's entry starts the first load before the first render, so the back end lists the library
// while the page builds its views; the start's effect then takes it.
export function startFirstLoad(): void {
  if (!desktopMode) return;
  entryLoad = loadWorkspace(false);
  entryLoad.catch(() => undefined);
}

// The load started at the entry, once; later starts (a remount) load again.
export function firstLoad(): Promise<EnergyWorkspace | null> {
  const started = entryLoad ?? loadWorkspace(false);
  entryLoad = null;
  return started;
}

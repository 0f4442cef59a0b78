// Opening the energy workspace: the newest capture from the back end (refreshed first on request), checked
// before any view reads it, then the library snapshot reloaded so its items match the capture's project.
import { desktopMode, invoke } from '../bridge/bridge';
import { library } from '../library/library';
import { builtInWorkspace } from './built-in';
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

// A capture the page cannot read still opens its project, so the library is reloaded before the
// failure goes on.
export async function loadWorkspace(refresh: boolean): Promise<EnergyWorkspace | null> {
  if (!desktopMode) return builtInWorkspace();
  const command = refresh ? 'refresh_energy_workspace' : 'energy_workspace';
  const reply = await invoke(command);
  let workspace: EnergyWorkspace;
  try {
    workspace = checkCaptureWorkspace(reply, `The reply of ${command}`);
  } catch (failure) {
    if (failure instanceof UnreadableCapture) await library.reload();
    throw failure;
  }
  try {
    await library.reload();
  } catch (failure) {
    throw new LibraryNotLoaded(workspace, failure);
  }
  return workspace;
}

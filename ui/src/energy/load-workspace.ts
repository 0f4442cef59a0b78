// Opening the energy workspace: the newest capture from the back end (refreshed first on request), checked
// before any view reads it, then the library snapshot reloaded so its items match the capture's project.
import { desktopMode, invoke } from '../bridge/bridge';
import { library } from '../library/library';
import { builtInWorkspace } from './built-in';
import type { EnergyWorkspace } from './schema';
import { checkCaptureWorkspace, UnreadableCapture } from './unreadable-captures';

// A capture the page cannot read still opens its project, so the library is reloaded before the
// failure goes on.
export async function loadWorkspace(refresh: boolean): Promise<EnergyWorkspace | null> {
  if (!desktopMode) return builtInWorkspace();
  const command = refresh ? 'refresh_energy_workspace' : 'energy_workspace';
  const reply = await invoke(command);
  try {
    const workspace = checkCaptureWorkspace(reply, `The reply of ${command}`);
    await library.reload();
    return workspace;
  } catch (failure) {
    if (failure instanceof UnreadableCapture) await library.reload();
    throw failure;
  }
}

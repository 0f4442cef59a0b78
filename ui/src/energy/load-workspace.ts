// Opening the energy workspace: the newest capture from the back end (refreshed first on request), checked
// before any view reads it, then the library snapshot reloaded so its items match the capture's project.
import { desktopMode, invoke } from '../bridge/bridge';
import { library } from '../library/library';
import { builtInWorkspace } from './built-in';
import { parseWorkspace, type EnergyWorkspace } from './schema';

export async function loadWorkspace(refresh: boolean): Promise<EnergyWorkspace | null> {
  if (!desktopMode) return builtInWorkspace();
  const command = refresh ? 'refresh_energy_workspace' : 'energy_workspace';
  const workspace = parseWorkspace(await invoke(command), `The reply of ${command}`);
  await library.reload();
  return workspace;
}

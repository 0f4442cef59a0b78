// The built-in offline capture the page starts with: the catalogue's one bundled capture file under
// energy/catalogue/data/, imported here at build time and nowhere else, checked like any reply.
import bundledSnapshot from '../../../energy/catalogue/data/bundled-snapshot.json';
import { parseWorkspace, type EnergyWorkspace } from './schema';

// The built-in capture as a checked Workspace: no project, no capture id, no country items.
export function builtInWorkspace(): EnergyWorkspace | null {
  return parseWorkspace({ projectId: '', captureId: '', countryItems: {}, snapshot: bundledSnapshot }, 'The built-in snapshot');
}

// The built-in offline capture the page starts with outside the desktop program.
//
// Its readings are the catalogue's one bundled capture file under energy/catalogue/data/, imported here at
// build time and nowhere else. Until that file is part of the tree this module holds no capture, and the
// page starts without one; plugging it in means importing the file below and handing it to
// `parseWorkspace`, which every use goes through.
import { parseWorkspace, type EnergyWorkspace } from './schema';

const bundled: unknown = null;

// The built-in capture as a checked Workspace, or null while the build carries none.
export function builtInWorkspace(): EnergyWorkspace | null {
  return bundled === null ? null : parseWorkspace(bundled, 'The built-in snapshot');
}

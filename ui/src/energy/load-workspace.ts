// Opening the energy workspace at the start: the newest capture from the back end, checked before any
// view reads it; then the saved-capture list and the library snapshot holding the capture's project
// and items, which the workspace does not wait for.
import { desktopMode, invoke } from '../bridge/bridge';
import { library } from '../library/library';
import { builtInWorkspace } from './built-in';
import { takeFirstCapture } from './first-request';
import type { EnergyWorkspace } from './schema';
import { checkCaptureWorkspace, UnreadableCapture } from './unreadable-captures';

// The capture, open at once, and the library's read, which settles when the library has arrived
// (rejecting with the failure that kept it from loading).
export type OpenedWorkspace = { workspace: EnergyWorkspace; library: Promise<void> };

let startList: Promise<unknown> | null = null;

// The list the start asked for, once: the snapshot controller takes it when the project opens.
export function takeStartList(): Promise<unknown> | null {
  const asked = startList;
  startList = null;
  return asked;
}

// The back end answers library requests one at a time, and the whole listing of a library of years
// of captures takes seconds to build, send and read. So the saved-capture list, which is small, goes
// first, and the library is asked for as soon as the back end has answered it: the Snapshots screen is
// not kept waiting behind the listing, and the listing is built while the page reads the list.
// Both leave once the capture has answered, so the library read holds what opening it stored (a
// first start stores the built-in capture).
async function listThenLibrary(): Promise<void> {
  let answered: () => void = () => undefined;
  const heard = new Promise<void>((done) => (answered = done));
  const listed = invoke('list_energy_snapshots', {}, answered);
  startList = listed;
  await Promise.race([heard, listed.catch(() => undefined)]);
  await library.reload();
}

// A capture the page cannot read still opens its project, so the library is read before the
// failure goes on; when the back end could not open one, the library is read all the same.
export async function loadWorkspace(): Promise<OpenedWorkspace | null> {
  if (!desktopMode) {
    const builtIn = builtInWorkspace();
    return builtIn ? { workspace: builtIn, library: Promise.resolve() } : null;
  }
  let workspace: EnergyWorkspace;
  try {
    workspace = checkCaptureWorkspace(await takeFirstCapture(), 'The reply of energy_workspace');
  } catch (failure) {
    if (failure instanceof UnreadableCapture) await listThenLibrary().catch(() => undefined);
    else library.reload().catch(() => undefined);
    throw failure;
  }
  const read = listThenLibrary();
  read.catch(() => undefined);
  return { workspace, library: read };
}

let entryLoad: Promise<OpenedWorkspace | null> | null = null;

// The workspace's modules start the first load before the first render, with the capture the page's
// first module asked for; the start's effect then takes it.
export function startFirstLoad(): void {
  if (!desktopMode) return;
  entryLoad = loadWorkspace();
  entryLoad.catch(() => undefined);
}

// The load started at the entry, once; later starts (a remount) load again.
export function firstLoad(): Promise<OpenedWorkspace | null> {
  const started = entryLoad ?? loadWorkspace();
  entryLoad = null;
  return started;
}

// The inventory the views read: the built-in editions with the project's accepted changes laid over
// them, without the records and changes of a switched-off source.
import { isOffshoreWind, planningPrefix } from './kinds';
import type { Asset, Change } from './schema';

export type Editions = { main: readonly Asset[]; offshoreWind: readonly Asset[]; planning: readonly Asset[] };
export type Switches = { emodnetWind: boolean; repd: boolean };
// Whether the editions are still being read, when there is nothing yet to count; after a failure, what
// was read stands.
export type EditionsState = 'loading' | 'read';

export function editionsState(inventory: { loaded: boolean; error: string }): EditionsState {
  return inventory.loaded || inventory.error ? 'read' : 'loading';
}

export type InventoryData = {
  originals: Map<string, Asset>;
  byId: Map<string, Asset>;
  assets: Asset[];
  editedIds: Set<string>;
  changes: Change[];
  pendingCount: number;
};

// A change belongs to the offshore-wind or planning source by its record's id.
function sourceOn(id: string, switches: Switches): boolean {
  if (isOffshoreWind({ id })) return switches.emodnetWind;
  if (id.startsWith(planningPrefix)) return switches.repd;
  return true;
}

export function buildInventory(editions: Editions, switches: Switches, allChanges: readonly Change[]): InventoryData {
  const originals = new Map<string, Asset>();
  const add = (records: readonly Asset[]) => {
    for (const record of records) originals.set(record.id, record);
  };
  add(editions.main);
  if (switches.emodnetWind) {
    add(editions.offshoreWind);
    // One farm shows once: with the offshore layer on, its record stands for the WRI rows of the same farm (one
    // id, or several joined by ", " where the WRI copy lists the farm in parts).
    for (const record of editions.offshoreWind) {
      const rows = record.details?.standsFor;
      if (typeof rows === 'string') for (const row of rows.split(', ')) originals.delete(row);
    }
  }
  if (switches.repd) add(editions.planning);
  const changes = allChanges.filter((change) => sourceOn(change.asset.id, switches));
  const accepted = changes.filter((change) => change.state === 'accepted');
  // A change made against revision 0 with a `before` names the record as it stood before any edit.
  for (const change of accepted)
    if (change.expected === 0 && change.before) originals.set(change.before.id, change.before);
  // Without accepted changes the records are the originals; the views only read these maps.
  const byId = accepted.length ? new Map(originals) : originals;
  const editedIds = new Set<string>();
  for (const change of accepted) {
    byId.set(change.asset.id, change.asset);
    editedIds.add(change.asset.id);
  }
  return {
    originals,
    byId,
    assets: [...byId.values()],
    editedIds,
    changes,
    pendingCount: changes.filter((change) => change.state === 'pending').length,
  };
}

// The Data Canvas's "Infrastructure Map" body: the inventory's load failure with Retry above the map,
// whose already loaded assets stay shown.
import type { Inventory } from './use-inventory';
import { InfrastructureMap } from './InfrastructureMap';
import { InventoryError } from './InventoryError';
import { editionsState } from './inventory-state';

type Props = {
  inventory: Inventory;
  query: string;
  selectedId: string | null;
  selectAsset: (id: string) => void;
  clearSelection: () => void;
  onShown?: (count: number | null) => void;
};

export function InfrastructureView({ inventory, query, selectedId, selectAsset, clearSelection, onShown }: Props) {
  return (
    <>
      <InventoryError error={inventory.error} retry={inventory.retry} />
      <InfrastructureMap
        assets={inventory.assets}
        editions={editionsState(inventory)}
        editedIds={inventory.editedIds}
        query={query}
        selectedId={selectedId}
        selectAsset={selectAsset}
        clearSelection={clearSelection}
        onShown={onShown}
      />
    </>
  );
}

// The region filter kept under "ampora.region"; changing it clears the canvas selection.
import { useCallback, useState } from 'react';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';

export function useRegion(clearSelection: () => void): [string, (region: string) => void] {
  const [stored, setStored] = useState(() => readLocal(storageKeys.region) ?? '');
  const choose = useCallback(
    (region: string) => {
      setStored(region);
      writeLocal(storageKeys.region, region);
      clearSelection();
    },
    [clearSelection],
  );
  return [stored, choose];
}

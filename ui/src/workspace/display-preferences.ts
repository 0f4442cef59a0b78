// Display preferences kept in local storage and mirrored on the document's root element.
import { useEffect, useState } from 'react';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';

export type DisplayPreferences = { labels: boolean; tint: boolean; ids: boolean };

export function readDisplayPreferences(): DisplayPreferences {
  return {
    labels: readLocal(storageKeys.labelStyle) !== 'mixed',
    tint: readLocal(storageKeys.projectTint) !== 'off',
    ids: readLocal(storageKeys.debugIds) === 'on',
  };
}

export function useDisplayPreferences() {
  const [display, setDisplay] = useState(readDisplayPreferences);
  useEffect(() => {
    const root = document.documentElement;
    root.dataset.labels = display.labels ? 'terminal' : 'mixed';
    root.dataset.projectTint = display.tint ? 'on' : 'off';
    root.dataset.debugIds = display.ids ? 'on' : 'off';
    writeLocal(storageKeys.labelStyle, display.labels ? 'terminal' : 'mixed');
    writeLocal(storageKeys.projectTint, display.tint ? 'on' : 'off');
    writeLocal(storageKeys.debugIds, display.ids ? 'on' : 'off');
  }, [display]);
  return [display, setDisplay] as const;
}

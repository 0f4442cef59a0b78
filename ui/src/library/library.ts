// The page's one library client, and the hook through which views read the snapshot.
import { useSyncExternalStore } from 'react';
import { desktopMode, invoke, invokeUnlessUnchanged } from '../bridge/bridge';
import { fire } from '../registers/window-events';
import { LibraryClient } from './client';
import type { LibrarySnapshot } from './schema';

export const library = new LibraryClient({ desktop: desktopMode, invoke, invokeUnlessUnchanged, fire });

export function useLibrarySnapshot(): LibrarySnapshot | null {
  return useSyncExternalStore(library.subscribe, library.getSnapshot);
}

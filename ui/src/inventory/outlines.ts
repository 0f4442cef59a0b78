// The outlines asset on the page: fetched once, shared by the map's land and the atlas's icons.
import { useEffect, useState } from 'react';
import outlinesUrl from 'virtual:atlas-outlines';
import type { Outlines } from './outlines-build';

let pending: Promise<Outlines> | null = null;

export function loadOutlines(): Promise<Outlines> {
  pending ??= fetch(outlinesUrl)
    .then((response) => {
      if (!response.ok) throw new Error(`The map outlines could not be read (HTTP ${response.status}).`);
      return response.json() as Promise<Outlines>;
    })
    .catch((error: unknown) => {
      pending = null;
      throw error;
    });
  return pending;
}

// The outlines once loaded, else null. Without them the views still show their points and tiles; the
// land is data of the build and rarely missing.
export function useOutlines(): Outlines | null {
  const [outlines, setOutlines] = useState<Outlines | null>(null);
  useEffect(() => {
    let live = true;
    loadOutlines().then(
      (loaded) => live && setOutlines(loaded),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return outlines;
}

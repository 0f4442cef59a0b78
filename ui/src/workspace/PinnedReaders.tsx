// What each reader window shows: a pinned board cell or country with the capture it was pinned with, a
// pinned asset with its context day, or a library item's preview.
import type { ReactNode } from 'react';
import type { BoardSelection } from '../board/selection';
import { ItemPreview } from '../deliverables/ItemPreview';
import type { EnergySnapshot } from '../energy/schema';
import type { Asset } from '../inventory/schema';
import type { LibrarySnapshot } from '../library/schema';
import { ItemPreviewContent } from './pane-contents';
import { ReaderPortal, type Reader } from './use-reader-windows';

// A pinned asset preview's reader id: this prefix, the encoded context day, "|" and the asset's id.
export const pinnedAssetPrefix = 'asset-preview:';
// A pinned country preview's reader id: this prefix, the capture time, "|" and the country code.
export const pinnedCountryPrefix = 'country-preview:';

export type PinnedBoard = { snapshot: EnergySnapshot; selection: BoardSelection };

type Props = {
  readers: readonly Reader[];
  close: (label: string) => void;
  pinnedBoards: ReadonlyMap<string, PinnedBoard>;
  pinnedCountries: ReadonlyMap<string, EnergySnapshot>;
  assetOf: (id: string) => Asset | undefined;
  librarySnapshot: LibrarySnapshot | null | undefined;
  boardPreview: (snapshot: EnergySnapshot, cell: BoardSelection, pinned: boolean) => ReactNode;
  countryPreview: (snapshot: EnergySnapshot, code: string, metric: string | null, pinned: boolean) => ReactNode;
  assetPreview: (asset: Asset, day: string, pinned: boolean) => ReactNode;
  onBack: () => void;
};

export function PinnedReaders({
  readers,
  close,
  pinnedBoards,
  pinnedCountries,
  assetOf,
  librarySnapshot,
  boardPreview,
  countryPreview,
  assetPreview,
  onBack,
}: Props) {
  const empty = <ItemPreviewContent backLabel={null} onBack={onBack} preview={null} />;
  const contentOf = (reader: Reader): ReactNode => {
    const pinnedBoard = pinnedBoards.get(reader.id);
    if (pinnedBoard) return boardPreview(pinnedBoard.snapshot, pinnedBoard.selection, true);
    const pinnedCountry = pinnedCountries.get(reader.id);
    if (pinnedCountry)
      return countryPreview(pinnedCountry, reader.id.slice(reader.id.lastIndexOf('|') + 1), null, true);
    // A pinned asset keeps the context day it was pinned with.
    if (reader.id.startsWith(pinnedAssetPrefix)) {
      const rest = reader.id.slice(pinnedAssetPrefix.length);
      const cut = rest.indexOf('|');
      const asset = assetOf(rest.slice(cut + 1));
      return asset ? assetPreview(asset, decodeURIComponent(rest.slice(0, cut)), true) : empty;
    }
    const item = librarySnapshot?.items.find((candidate) => candidate.id === reader.id);
    return item && item.kind !== 'chat' && librarySnapshot ? (
      <ItemPreview
        item={item}
        revision={librarySnapshot.revisions[item.id] ?? null}
        path={librarySnapshot.paths[item.id]}
        issue={librarySnapshot.issues[item.id]}
        pinned
      />
    ) : (
      empty
    );
  };
  return (
    <>
      {readers.map((reader) => (
        <ReaderPortal key={reader.popup.label} reader={reader} onClose={() => close(reader.popup.label)}>
          {contentOf(reader)}
        </ReaderPortal>
      ))}
    </>
  );
}

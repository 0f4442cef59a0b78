// The previews that can be pinned in a reader window: a board cell, a country and an asset. A pinned
// board cell or country keeps the capture that was open when it was pinned; pinning is desktop only.
import { useRef } from 'react';
import { CountryPreview } from '../atlas/CountryPreview';
import { countryAskPrompt } from '../atlas/ask';
import { captureDay } from '../atlas/demand';
import { boardAskPrompt } from '../board/ask';
import { BoardPreview } from '../board/BoardPreview';
import { selectionTitle } from '../board/board-text';
import { boardPreviewSections } from '../board/preview-sections';
import { selectKey, type BoardSelection } from '../board/selection';
import type { EnergySnapshot } from '../energy/schema';
import { countryName, zoneLabel } from '../energy/zones';
import { AssetPreview } from '../inventory/AssetPreview';
import type { Asset } from '../inventory/schema';
import type { useInventory } from '../inventory/use-inventory';
import { pinnedAssetPrefix, pinnedCountryPrefix, type PinnedBoard } from './PinnedReaders';

type Options = {
  desktop: boolean;
  pin: (id: string, title: string) => Promise<void> | void;
  // "Ask" about the open capture with this prompt, when a capture is open.
  askAboutCapture: (prompt: string) => (() => void) | undefined;
  inventory: ReturnType<typeof useInventory>;
  openCountry: (code: string) => void;
};

export function usePinnablePreviews({ desktop, pin, askAboutCapture, inventory, openCountry }: Options) {
  const pinnedBoards = useRef(new Map<string, PinnedBoard>());
  const pinnedCountries = useRef(new Map<string, EnergySnapshot>());
  // "Pin" keeping what the pinned window shows.
  const pinInto = <T,>(kept: Map<string, T>, pinId: string, value: T, title: string) =>
    desktop
      ? () => {
          kept.set(pinId, value);
          void pin(pinId, title);
        }
      : undefined;

  const boardPreview = (snapshot: EnergySnapshot, cell: BoardSelection, pinned: boolean) => {
    if (!snapshot.marketBoard) return null;
    const board = snapshot.marketBoard;
    const title = selectionTitle(cell, board, { zone: zoneLabel, country: countryName });
    const pinId = `board|${snapshot.capturedAt}|${selectKey(cell)}`;
    return (
      <BoardPreview
        key={pinId}
        board={board}
        snapshot={snapshot}
        selection={cell}
        pinned={pinned}
        ask={askAboutCapture(boardAskPrompt(title, board.day))}
        pin={pinInto(pinnedBoards.current, pinId, { snapshot, selection: cell }, title)}
        openCountry={openCountry}
        sections={boardPreviewSections}
      />
    );
  };

  const assetPreview = (asset: Asset, day: string, pinned: boolean) => (
    <AssetPreview
      key={`${asset.id}|${asset.coordinates.join(',')}|${asset.country}|${asset.technology}|${day}`}
      asset={asset}
      original={inventory.originals.get(asset.id) ?? null}
      changes={inventory.changes.filter((change) => change.asset.id === asset.id)}
      contextDay={day}
      planningCount={[...inventory.originals.values()].filter((record) => record.kind === 'planning').length}
      pin={
        desktop && !pinned
          ? (chosen) => void pin(`${pinnedAssetPrefix}${encodeURIComponent(chosen)}|${asset.id}`, asset.name)
          : undefined
      }
    />
  );

  // A country picked in the atlas, the tree or a board preview.
  const countryPreview = (snapshot: EnergySnapshot, code: string, metric: string | null, pinned: boolean) => {
    const country = snapshot.countries.find((entry) => entry.code === code);
    if (!country) return null;
    const pinId = `${pinnedCountryPrefix}${snapshot.capturedAt}|${code}`;
    return (
      <CountryPreview
        key={pinId}
        country={country}
        snapshot={snapshot}
        metricKey={metric}
        pinned={pinned}
        sections={boardPreviewSections}
        ask={askAboutCapture(countryAskPrompt(country.name, captureDay(snapshot)))}
        detach={pinInto(pinnedCountries.current, pinId, snapshot, country.name)}
      />
    );
  };

  return {
    boardPreview,
    assetPreview,
    countryPreview,
    pinnedBoards: pinnedBoards.current,
    pinnedCountries: pinnedCountries.current,
  };
}

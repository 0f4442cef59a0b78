// The Data Canvas body for the open capture: each view's heading and count, the Futures view, the
// Map Grid with the market board or the country atlas, the Infrastructure Map and the Tree View.
import { useMemo, useState, type ReactNode } from 'react';
import type { EnergySnapshot } from '../energy/schema';
import { MapGrid, type MapGridBoard } from '../board/MapGrid';
import { CountryAtlas } from '../atlas/CountryAtlas';
import { LayerSelect } from '../atlas/LayerSelect';
import { InventoryError } from '../inventory/InventoryError';
import { editionsState } from '../inventory/inventory-state';
import type { Asset } from '../inventory/schema';
import { EnergyDataTree } from '../tree/EnergyDataTree';
import { FuturesPanel } from '../futures/FuturesPanel';
import { useDeviceSettings } from '../device-settings/device-settings';
import type { CanvasView } from '../canvas/views';
import { CanvasSelect } from '../canvas/CanvasSelect';
import { countText, viewCount, viewHeading, type CanvasAsset } from '../canvas/canvas-views';
import { appliedRegion, otherLocations, regionAssets, regionCountryCodes, regionsOf } from '../canvas/regions';
import '../canvas/canvas.css';

export const eexOffText = 'EEX market data is off. Turn on EEX in Settings → Data sources, then refresh the snapshot.';

type Props = {
  view: CanvasView;
  snapshot: EnergySnapshot;
  // The infrastructure inventory, or null while the page has none.
  assets: readonly CanvasAsset[] | null;
  // The Infrastructure Map's body, and how many assets its filters show (null: all of them).
  infrastructure?: ReactNode;
  shownAssets?: number | null;
  region: string;
  setRegion: (region: string) => void;
  showSnapshots: () => void;
  // The market board's selection, search and board-day action.
  board?: MapGridBoard;
  // The country, reading and asset picked in the atlas and the tree, and the inventory the tree lists.
  picks?: CanvasPicks;
};

export type CanvasPicks = {
  selected: string | null;
  focusedMetricKey: string | null;
  select: (code: string, metric?: string) => void;
  assetId: string | null;
  selectAsset: (id: string) => void;
  clearSelection: () => void;
  inventory: { assets: readonly Asset[]; loaded: boolean; error: string; retry: () => void };
};

// A country matches the atlas search when its name, code or region holds the trimmed query.
function searchedCountries(countries: readonly EnergySnapshot['countries'][number][], query: string) {
  const text = query.trim().toLowerCase();
  if (!text) return [...countries];
  return countries.filter((country) =>
    [country.name, country.code, country.region].some((part) => part.toLowerCase().includes(text)),
  );
}

function RegionSelect({
  regions,
  region,
  setRegion,
}: {
  regions: string[];
  region: string;
  setRegion: (region: string) => void;
}) {
  return (
    <CanvasSelect
      label="Region"
      name="Region"
      value={region}
      choices={[{ value: '', label: 'All regions' }, ...regions.map((name) => ({ value: name, label: name }))]}
      onChange={setRegion}
    />
  );
}

type Layered = Props & { layer: string; setLayer: (layer: string) => void };

function GridView({ snapshot, region, setRegion, showSnapshots, board, picks, layer, setLayer }: Layered) {
  const regions = regionsOf(snapshot, false);
  const applied = appliedRegion(region, regions);
  const codes = regionCountryCodes(snapshot, applied);
  const atlas = picks
    ? {
        clearSelection: picks.clearSelection,
        render: (regionSelect: ReactNode) => (
          <CountryAtlas
            filters={
              <>
                <LayerSelect layer={layer} setLayer={setLayer} />
                {regionSelect}
              </>
            }
            countries={searchedCountries(
              snapshot.countries.filter((country) => codes.has(country.code)),
              board?.query ?? '',
            )}
            layer={layer}
            selected={picks.selected}
            select={(code) => picks.select(code, layer === 'weeklyGeneration' ? layer : undefined)}
            snapshot={snapshot}
          />
        ),
      }
    : undefined;
  return (
    <MapGrid
      snapshot={snapshot}
      regionSelect={<RegionSelect regions={regions} region={applied} setRegion={setRegion} />}
      regionCountries={applied ? [...codes] : null}
      showSnapshots={showSnapshots}
      board={board}
      atlas={atlas}
    />
  );
}

function TreeView({ snapshot, region, setRegion, picks, layer, setLayer, board }: Layered) {
  const regions = regionsOf(snapshot, true);
  const applied = appliedRegion(region, regions);
  const filters = (
    <>
      <LayerSelect layer={layer} setLayer={setLayer} />
      <RegionSelect regions={regions} region={applied} setRegion={setRegion} />
    </>
  );
  // Kept between renders: the tree opens afresh whenever its countries or assets change.
  const countries = useMemo(
    () =>
      applied === otherLocations ? [] : snapshot.countries.filter((country) => !applied || country.region === applied),
    [snapshot, applied],
  );
  const all = picks?.inventory.assets;
  const assets = useMemo(() => regionAssets(snapshot, applied, all ?? []), [snapshot, applied, all]);
  if (!picks) return <div className="canvas-controls ev-toolbar">{filters}</div>;
  return (
    <>
      <InventoryError error={picks.inventory.error} retry={picks.inventory.retry} />
      <EnergyDataTree
        countries={countries}
        assets={assets}
        editions={editionsState(picks.inventory)}
        assetId={picks.assetId}
        selectAsset={picks.selectAsset}
        clearSelection={picks.clearSelection}
        filters={filters}
        focusedMetricKey={picks.focusedMetricKey}
        snapshot={snapshot}
        layer={layer}
        selected={picks.selected}
        select={picks.select}
        query={board?.query ?? ''}
      />
    </>
  );
}

function FuturesView({ snapshot }: { snapshot: EnergySnapshot }) {
  const eex = useDeviceSettings().settings.enabledSources.eex;
  if (!eex) {
    return (
      <div className="canvas-message" role="status">
        <p>{eexOffText}</p>
      </div>
    );
  }
  return <FuturesPanel snapshot={snapshot} />;
}

// Each view's body: a view added to CanvasView without one here fails the type check.
const viewBodies: Record<CanvasView, (props: Layered) => ReactNode> = {
  grid: (props) => <GridView {...props} />,
  market: ({ snapshot }) => <FuturesView snapshot={snapshot} />,
  map: ({ infrastructure }) => infrastructure,
  tree: (props) => <TreeView {...props} />,
};

export function EnergyCanvas(props: Props) {
  const { view, snapshot, assets, shownAssets = null } = props;
  const [layer, setLayer] = useState('demand');
  const count = viewCount(view, snapshot, assets);
  return (
    <section className="energy-canvas" aria-label={viewHeading(view)}>
      <header className="canvas-heading">
        <h3 className="bar-label">{viewHeading(view)}</h3>
        {count === null ? null : (
          <span className="canvas-count">{countText(view, count, view === 'map' ? shownAssets : null)}</span>
        )}
      </header>
      <div className="canvas-body">{viewBodies[view]({ ...props, layer, setLayer })}</div>
    </section>
  );
}

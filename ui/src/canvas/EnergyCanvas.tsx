// The Data Canvas body for the open capture: each view's heading and count, the Futures view, the
// Map Grid and the Infrastructure Map. The country atlas and data tree are views of their own; until they
// are part of the page, their place shows the heading alone.
import type { ReactNode } from 'react';
import type { EnergySnapshot } from '../energy/schema';
import { MapGrid, type MapGridBoard } from '../board/MapGrid';
import { FuturesPanel } from '../futures/FuturesPanel';
import { useDeviceSettings } from '../settings/device-settings';
import type { CanvasView } from '../workspace/views';
import { countText, viewCount, viewHeading, type CanvasAsset } from './canvas-views';
import { appliedRegion, regionCountryCodes, regionsOf } from './regions';
import './canvas.css';

export const eexOffText = 'EEX market data is off. Turn on EEX in Settings → Data sources, then refresh the snapshot.';

type Props = {
  view: CanvasView;
  snapshot: EnergySnapshot;
  // The infrastructure inventory, or null while the page has none.
  assets: readonly CanvasAsset[] | null;
  // The Infrastructure Map's body.
  infrastructure?: ReactNode;
  region: string;
  setRegion: (region: string) => void;
  showSnapshots: () => void;
  // The market board's selection, search and board-day action.
  board?: MapGridBoard;
};

function RegionSelect({ regions, region, setRegion }: { regions: string[]; region: string; setRegion: (region: string) => void }) {
  return (
    <label className="canvas-control">
      <span className="bar-label">Region</span>
      <select value={region} onChange={(event) => setRegion(event.target.value)} aria-label="Region">
        <option value="">All regions</option>
        {regions.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}

function GridView({ snapshot, region, setRegion, showSnapshots, board }: Props) {
  const regions = regionsOf(snapshot, false);
  const applied = appliedRegion(region, regions);
  return (
    <MapGrid
      snapshot={snapshot}
      regionSelect={<RegionSelect regions={regions} region={applied} setRegion={setRegion} />}
      regionCountries={applied ? [...regionCountryCodes(snapshot, applied)] : null}
      showSnapshots={showSnapshots}
      board={board}
    />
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

export function EnergyCanvas(props: Props) {
  const { view, snapshot, assets } = props;
  const count = viewCount(view, snapshot, assets);
  return (
    <section className="energy-canvas" aria-label={viewHeading(view)}>
      <header className="canvas-heading">
        <h3 className="bar-label">{viewHeading(view)}</h3>
        {count === null ? null : <span className="canvas-count">{countText(view, count)}</span>}
      </header>
      <div className="canvas-body">
        {view === 'grid' ? <GridView {...props} /> : null}
        {view === 'market' ? <FuturesView snapshot={snapshot} /> : null}
        {view === 'map' ? props.infrastructure : null}
        {view === 'tree' ? (
          <div className="canvas-controls ev-toolbar">
            <RegionSelect regions={regionsOf(snapshot, true)} region={appliedRegion(props.region, regionsOf(snapshot, true))} setRegion={props.setRegion} />
          </div>
        ) : null}
      </div>
    </section>
  );
}

// The Data Canvas body for the open capture: each view's heading and count, the Futures view, and the
// Map Grid's controls. The market board, country atlas, infrastructure map and data tree are views of
// their own; until they are part of the page, their place shows the heading alone.
import type { ReactNode } from 'react';
import type { EnergySnapshot } from '../energy/schema';
import { FuturesPanel } from '../futures/FuturesPanel';
import { useDeviceSettings } from '../settings/device-settings';
import type { CanvasView } from '../workspace/views';
import { countText, viewCount, viewHeading, type CanvasAsset } from './canvas-views';
import { appliedRegion, regionsOf } from './regions';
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

function MapGrid({ snapshot, region, setRegion, showSnapshots }: Omit<Props, 'view' | 'assets' | 'infrastructure'>) {
  if (!snapshot.marketBoard) {
    return (
      <div className="canvas-message" role="status">
        <p className="canvas-message-title">This snapshot contains country summaries</p>
        <p>Open a snapshot with bidding-zone data. To get the board for this day, request the data again.</p>
        <button type="button" className="bar-button" onClick={showSnapshots}>
          Browse snapshots
        </button>
      </div>
    );
  }
  const regions = regionsOf(snapshot, false);
  return (
    <div className="canvas-controls ev-toolbar">
      <RegionSelect regions={regions} region={appliedRegion(region, regions)} setRegion={setRegion} />
    </div>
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
        {view === 'grid' ? <MapGrid snapshot={snapshot} region={props.region} setRegion={props.setRegion} showSnapshots={props.showSnapshots} /> : null}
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

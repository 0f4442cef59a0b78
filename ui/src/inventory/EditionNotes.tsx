// The notes the planning, offshore-wind and WRI editions carry wherever they are shown.
import { ExternalLink } from '../energy/ExternalLink';
import { inventorySettings } from './inventory-settings';

export function PlanningNotes({ count }: { count: number }) {
  return (
    <div className="inventory-notes">
      <p>DESNZ tracks UK renewable electricity and storage projects through planning.</p>
      {/* The row counts describe the full source edition; they are shown only for that edition. */}
      {count === 6_457 ? (
        <p>This edition maps 6,457 of the June 2021 release’s 6,461 rows. The other 4 lack coordinates.</p>
      ) : null}
      <p>
        Capacity is electrical power in MW at the reported project stage. Revised applications, co-located projects and
        duplicate rows can describe the same site.
      </p>
      <p>Contains public sector information licensed under the Open Government Licence v3.0.</p>
      <p>
        <ExternalLink href={inventorySettings.repdUrl} label="DESNZ · June 2021" /> ·{' '}
        <ExternalLink href={inventorySettings.oglUrl} label="Open Government Licence" />
      </p>
    </div>
  );
}

export function OffshoreWindNotes() {
  return (
    <div className="inventory-notes">
      <p>
        European offshore wind farms from CETMAR, EMODnet Human Activities release of 27 January 2026: its points, and
        its polygons placed at their area-weighted centroids. Records without a name and entries that are no wind farm
        are not in the edition.
      </p>
      <p>
        <ExternalLink href={inventorySettings.emodnetUrl} label="EMODnet · 27 Jan 2026" /> ·{' '}
        <ExternalLink href={inventorySettings.ccByUrl} label="CC BY 4.0" />
      </p>
    </div>
  );
}

// How thin the WRI copy is where small plants make the fleet (energy/catalogue/data/SOURCES.md gives the table).
export function WriCoverageNotes() {
  return (
    <div className="inventory-notes">
      <p>
        The 2019 WRI copy lists large plants only. Against powerplantmatching v0.6.0’s units running in 2019 it holds
        0.32× of Europe’s wind capacity and 0.24× of its solar (German wind 0.12×, Italian wind 0.01×, Spanish solar
        0.10×): national wind and solar totals from this edition are far from complete.
      </p>
    </div>
  );
}

// The snapshots screen's "Infrastructure" tab: proposals awaiting review with Accept and Dismiss, the
// source editions, and the review history.
import { useMemo, useState } from 'react';
import { formatTime } from '../lib/dates';
import { wriSource } from './attributions';
import { sourceEditions } from './change-fields';
import { ChangeDiff } from './ChangeDiff';
import { EditionCredit } from './EditionCredit';
import { OffshoreWindNotes, PlanningNotes, WriCoverageNotes } from './EditionNotes';
import { EvidenceLink } from './EvidenceLink';
import { isOffshoreWind, kindNames, kindShortLabels } from './kinds';
import type { Change } from './schema';
import type { Inventory } from './use-inventory';
import './inventory.css';

type Props = {
  inventory: Inventory;
  query: string;
  // Starts an agent chat with the infrastructure workflow; absent without a project.
  start?: () => void;
  browse: (search: string) => void;
};

type Decision = 'all' | 'accepted' | 'dismissed';

function changeMatches(change: Change, text: string): boolean {
  return [change.asset.name, change.asset.id, change.asset.source, change.reason]
    .join(' ')
    .toLowerCase()
    .includes(text);
}

export function InfrastructureDatabase({ inventory, query, start, browse }: Props) {
  const text = query.trim().toLowerCase();
  const [decision, setDecision] = useState<Decision>('all');
  const pending = inventory.changes.filter((change) => change.state === 'pending');
  const shownPending = pending.filter((change) => changeMatches(change, text));
  const decided = inventory.changes.filter((change) => change.state !== 'pending');
  const shownDecided = decided
    .filter((change) => changeMatches(change, text) && (decision === 'all' || change.state === decision))
    .sort((a, b) => (b.reviewedAt ?? b.proposedAt).localeCompare(a.reviewedAt ?? a.proposedAt));
  const editions = useMemo(() => sourceEditions(inventory.originals.values()), [inventory.originals]);
  const shownEditions = editions.filter((edition) =>
    `${edition.source} ${edition.vintage} ${kindNames[edition.kind]}`.toLowerCase().includes(text),
  );

  return (
    <div className="inventory-panel" aria-label="Infrastructure database">
      {inventory.error ? (
        <div className="inventory-error" role="alert">
          <span>{inventory.error}</span>{' '}
          <button type="button" className="bar-button" onClick={inventory.retry}>
            Retry
          </button>
        </div>
      ) : null}
      <section aria-label="Proposed changes">
        <h4>
          Proposed changes <span className="canvas-count">{pending.length}</span>
        </h4>
        {start ? (
          <button
            type="button"
            className="bar-button"
            title="Start a chat with the Review infrastructure workflow"
            onClick={start}
          >
            Review infrastructure
          </button>
        ) : null}
        {shownPending.length === 0 ? (
          <p className="inventory-empty">{text ? 'No matching proposals.' : 'No changes await review.'}</p>
        ) : null}
        {shownPending.map((change) => {
          const exists = inventory.byId.has(change.asset.id);
          return (
            <article key={change.id} className="inventory-card" aria-label={change.asset.name}>
              <h5>
                {change.asset.name} <span className="canvas-count">{exists ? 'Update record' : 'Add record'}</span>
              </h5>
              <p>{change.reason}</p>
              <ChangeDiff
                before={change.before ?? inventory.byId.get(change.asset.id)}
                after={change.asset}
                priorLabel="Saved"
                nextLabel="Proposed"
              />
              <p>
                <EvidenceLink href={change.asset.sourceUrl} label={change.asset.source} />
              </p>
              <div className="inventory-actions">
                <button
                  type="button"
                  className="bar-button"
                  disabled={inventory.busy}
                  onClick={() => void inventory.decide(change.id, true)}
                >
                  Accept change
                </button>
                <button
                  type="button"
                  className="bar-button"
                  disabled={inventory.busy}
                  onClick={() => void inventory.decide(change.id, false)}
                >
                  Dismiss change
                </button>
              </div>
            </article>
          );
        })}
      </section>
      <section aria-label="Source editions">
        <h4>Source editions</h4>
        {shownEditions.length === 0 ? (
          <p className="inventory-empty">
            {inventory.originals.size ? 'No matching source editions.' : 'Loading sources…'}
          </p>
        ) : null}
        {shownEditions.map((edition) => {
          const offshore = [...inventory.originals.values()].some(
            (asset) => asset.source === edition.source && isOffshoreWind(asset),
          );
          return (
            // One edition can hold several kinds (WRI's generation and hydro, SciGRID's storage and LNG): each card
            // names its own.
            <article
              key={`${edition.source}|${edition.vintage}|${edition.kind}`}
              className="inventory-card"
              aria-label={`${edition.source} · ${kindNames[edition.kind]}`}
            >
              <h5>{kindNames[edition.kind]}</h5>
              <button
                type="button"
                className="bar-button"
                onClick={() => browse(`${edition.source} ${edition.vintage} ${kindNames[edition.kind]}`)}
              >
                Browse {edition.source} · {kindShortLabels[edition.kind]}
              </button>
              <p>
                {edition.source} · {edition.vintage} · {edition.count.toLocaleString('en-GB')} ·{' '}
                {edition.countries.size} location codes
              </p>
              {offshore && edition.phases.size ? (
                <p>{[...edition.phases].map(([phase, count]) => `${phase} ${count}`).join(' · ')}</p>
              ) : null}
              <EditionCredit source={edition.source} />
              {edition.kind === 'planning' ? <PlanningNotes count={edition.count} /> : null}
              {offshore ? <OffshoreWindNotes /> : null}
              {edition.source === wriSource ? <WriCoverageNotes /> : null}
            </article>
          );
        })}
      </section>
      {decided.length ? (
        <section aria-label="Review history">
          <h4>Review history</h4>
          <select
            aria-label="Filter review history"
            value={decision}
            onChange={(event) => setDecision(event.target.value as Decision)}
          >
            <option value="all">All decisions</option>
            <option value="accepted">Accepted</option>
            <option value="dismissed">Dismissed</option>
          </select>
          {shownDecided.length === 0 ? <p className="inventory-empty">No matching decisions.</p> : null}
          {shownDecided.map((change) => (
            <article
              key={change.id}
              className="inventory-card"
              aria-label={`${change.asset.name} ${change.state === 'accepted' ? 'Accepted' : 'Dismissed'}`}
            >
              <h5>
                {change.asset.name}{' '}
                <span className="canvas-count">{change.state === 'accepted' ? 'Accepted' : 'Dismissed'}</span>
              </h5>
              <ChangeDiff
                before={change.before}
                after={change.asset}
                priorLabel="Previous"
                nextLabel={change.state === 'accepted' ? 'Accepted' : 'Proposed'}
              />
              <p>{change.reason}</p>
              <p>
                Proposed {formatTime(change.proposedAt)} · {change.asset.id} ·{' '}
                <EvidenceLink href={change.asset.sourceUrl} label={change.asset.source} />
              </p>
            </article>
          ))}
        </section>
      ) : null}
    </div>
  );
}

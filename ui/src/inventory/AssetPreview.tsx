// The Item Preview of one infrastructure record: its project edits, its properties and edition notes,
// and the site context for a chosen day.
import { Pin } from 'lucide-react';
import { useState } from 'react';
import { formatTime } from '../lib/dates';
import { propertyFields } from './change-fields';
import { ChangeDiff } from './ChangeDiff';
import { wriSource } from './attributions';
import { EditionCredit } from './EditionCredit';
import { OffshoreWindNotes, PlanningNotes, WriCoverageNotes } from './EditionNotes';
import { EvidenceLink } from './EvidenceLink';
import { inventorySettings } from './inventory-settings';
import { countryName, isOffshoreWind, kindNames, phaseOf } from './kinds';
import type { Asset, Change } from './schema';
import { SiteContext } from './site/SiteContext';
import './inventory.css';

type Props = {
  asset: Asset;
  original: Asset | null;
  changes: readonly Change[];
  contextDay: string;
  // Opens a pinned window with the chosen context day; absent outside the desktop program.
  pin?: (day: string) => void;
  // The planning edition's size, for its notes.
  planningCount?: number;
};

export function AssetPreview({ asset, original, changes, contextDay, pin, planningCount = 0 }: Props) {
  const [day, setDay] = useState(contextDay);
  const pending = changes.filter((change) => change.state === 'pending').length;
  const accepted = changes.filter((change) => change.state === 'accepted');
  const latest = accepted.at(-1);
  const edited = Boolean(original && latest);
  const added = Boolean(!original && latest);
  const shownOriginal = edited ? original! : asset;
  return (
    <article className="inventory-panel asset-preview" aria-label={`Item Preview — ${asset.name}`}>
      <header className="asset-preview-head">
        {pin ? (
          <button
            type="button"
            className="bar-icon"
            aria-label="Pin asset preview"
            title={`Pin ${asset.name} in a new window`}
            onClick={() => pin(day)}
          >
            <Pin size={13} aria-hidden="true" />
          </button>
        ) : null}
        <span className="asset-badge" title={countryName(asset.country)}>
          {asset.country}
        </span>
        <h3>{asset.name}</h3>
      </header>
      <p className="asset-meta">
        {countryName(asset.country)} ·{' '}
        {phaseOf(asset) ? `${asset.technology} · ${asset.status}` : kindNames[asset.kind]}
        {pending ? ` · ${pending} pending ${pending === 1 ? 'proposal' : 'proposals'}` : ''}
      </p>
      {latest ? (
        <section aria-label={edited ? 'Edited in this project' : 'Added in this project'}>
          <h4>
            {edited ? 'Edited in this project' : 'Added in this project'} <span>Revision {accepted.length}</span>
          </h4>
          <ChangeDiff before={original} after={asset} priorLabel="Original" nextLabel="Project" />
          <p>{latest.reason}</p>
          <p>
            {latest.reviewedAt
              ? `Accepted ${formatTime(latest.reviewedAt)}`
              : `Proposed ${formatTime(latest.proposedAt)}`}{' '}
            · <EvidenceLink href={latest.asset.sourceUrl} label="Proposal evidence" />
          </p>
          {accepted.length > 1 ? (
            <details>
              <summary>Review history ({accepted.length})</summary>
              {[...accepted].reverse().map((change) => (
                <div key={change.id} className="inventory-card">
                  <h5>Revision {change.expected + 1}</h5>
                  <ChangeDiff before={change.before} after={change.asset} priorLabel="Previous" nextLabel="Accepted" />
                  <p>{change.reason}</p>
                  <EvidenceLink href={change.asset.sourceUrl} label="Proposal evidence" />
                </div>
              ))}
            </details>
          ) : null}
        </section>
      ) : null}
      <section aria-label="Record">
        <h4>{edited ? 'Original source record' : added ? 'Project record' : 'Asset record'}</h4>
        {edited ? (
          <p>
            {shownOriginal.name} · {countryName(shownOriginal.country)}
          </p>
        ) : null}
        <dl className="asset-properties">
          {propertyFields(shownOriginal).map((field) => (
            <div key={field.label}>
              <dt>{field.label}</dt>
              <dd>{field.text}</dd>
            </div>
          ))}
        </dl>
        {shownOriginal.kind === 'planning' ? <PlanningNotes count={planningCount} /> : null}
        {isOffshoreWind(shownOriginal) ? <OffshoreWindNotes /> : null}
        {shownOriginal.source === wriSource ? <WriCoverageNotes /> : null}
        <EditionCredit source={shownOriginal.source} />
        {isOffshoreWind(shownOriginal) && shownOriginal.sourceUrl === inventorySettings.emodnetUrl ? null : (
          <p>
            <EvidenceLink href={shownOriginal.sourceUrl} label={shownOriginal.source} />
          </p>
        )}
      </section>
      <SiteContext asset={asset} input={day} change={setDay} />
    </article>
  );
}

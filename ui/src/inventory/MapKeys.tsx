// The map's keys: the offshore-wind phases and the closed plants in view, and the circle sizes of "Size by
// capacity".
import { groupRadius, keyValues, mwText } from './capacity-groups';
import { closedColour, phaseColours } from './kinds';

export function PhaseLegend({
  phases,
  closed = 0,
}: {
  phases: readonly (readonly [string, number])[];
  closed?: number;
}) {
  if (!phases.length && !closed) return null;
  return (
    <div className="inventory-legend" aria-label={phases.length ? 'Offshore wind' : 'Closed plants'} role="group">
      {phases.length ? <span className="bar-label">Offshore wind</span> : null}
      {phases.map(([phase, count]) => (
        <span key={phase}>
          <span className="inventory-dot" style={{ background: phaseColours[phase] }} aria-hidden="true" />
          {phase} {count}
        </span>
      ))}
      {closed ? (
        <span>
          <span className="inventory-dot" style={{ background: closedColour }} aria-hidden="true" />
          Closed plants {closed}
        </span>
      ) : null}
    </div>
  );
}

export function CapacityKey({ largest, planningShown }: { largest: number; planningShown: boolean }) {
  return (
    <div className="inventory-key" aria-label="Circle area · MW" role="group">
      <span className="bar-label">Circle area · MW</span>
      {keyValues(largest).map((value) => {
        const radius = groupRadius(value, largest);
        return (
          <span key={value} className="inventory-key-value">
            <svg width={2 * radius + 2} height={2 * radius + 2} aria-hidden="true">
              <circle cx={radius + 1} cy={radius + 1} r={radius} />
            </svg>
            {mwText(value)}
          </span>
        );
      })}
      <span>
        Nearby sites in one layer form a group. Select a group to zoom in.
        {planningShown ? ' Planning groups add every status, including refused and withdrawn projects.' : ''}
      </span>
    </div>
  );
}

// Around the board: the colour scale legend, the "Key" disclosure and the daily summary footer.
import type { MarketBoard } from '../energy/schema';
import { fuelGroups } from '../energy/vocabulary';
import { formatDay } from '../lib/dates';
import { fixedNumber } from '../lib/number-formats';
import { noColour, scaleDecimals, type Bands } from './colour-bands';
import type { Channels } from './channels';
import { gasDays, hasHourly, powerLine, reportedCounts, warningText } from './footer-text';

type ScaleProps = {
  title: string;
  unit: string;
  scale: Bands;
  items: 'zones' | 'connections';
  day?: string;
  noReading?: boolean;
};

export function ScaleLegend({ title, unit, scale, items, day, noReading }: ScaleProps) {
  const decimals = scaleDecimals(scale);
  const single = scale.min !== null && scale.min === scale.max;
  return (
    <div className="board-legend">
      <span className="bar-label">{title}</span> <span className="board-legend-unit">{unit}</span>
      {day ? <span className="board-legend-day"> · {formatDay(day)}</span> : null}
      {scale.bands.length === 0 ? (
        <span className="board-legend-empty">No reported values</span>
      ) : single ? (
        <ul className="board-bands" aria-label="One reported value">
          <li title={`${fixedNumber(scale.min!, decimals)} ${unit}`}>
            <span className="board-swatch" style={{ background: scale.bands[0].swatch.fill }} />
            All {fixedNumber(scale.min!, decimals)}
          </li>
        </ul>
      ) : (
        <ul className="board-bands" aria-label={`Daily bands with about the same number of reporting ${items}`}>
          {scale.bands.map((band) => {
            const lower = fixedNumber(band.lower, decimals);
            const upper = fixedNumber(band.upper, decimals);
            return (
              <li
                key={`${band.lower}-${band.upper}`}
                title={`${lower} ${band.last ? 'to' : 'to under'} ${upper} ${unit}`}
              >
                <span className="board-swatch" style={{ background: band.swatch.fill }} />
                {lower === upper ? lower : `${lower}–${upper}`}
              </li>
            );
          })}
        </ul>
      )}
      {noReading ? (
        <span className="board-legend-missing">
          <span className="board-swatch is-hatched" style={{ background: noColour }} /> No reading
        </span>
      ) : null}
    </div>
  );
}

export function BoardLegend({ kind, scale, day }: { kind: 'price' | 'renewables'; scale: Bands; day: string }) {
  return kind === 'price' ? (
    <ScaleLegend title="Daily price" unit="€/MWh" scale={scale} items="zones" day={day} noReading />
  ) : (
    <ScaleLegend
      title="Daily renewables"
      unit="% of reported generation"
      scale={scale}
      items="zones"
      day={day}
      noReading
    />
  );
}

export function BoardKey({ board, drawn, spreadScale }: { board: MarketBoard; drawn: Channels; spreadScale: Bands }) {
  const hourly = hasHourly(board);
  const entries: [string, string][] = [
    [
      'DEM / GEN',
      hourly
        ? 'Demand and reported generation, GW. A value without an hour tag is a UTC-day mean.'
        : 'Demand and reported generation, UTC-day mean GW.',
    ],
    ['▶ GW', 'Direction and magnitude of measured net power flow. Under 0.05 GW has no arrow.'],
    [
      'Δ €/MWh',
      'Price difference across 24 paired UTC hours. Border colours show the absolute spread on this board day.',
    ],
    [
      'Tile colour',
      'Each colour band holds about the same number of reporting market areas for this board day. Equal values share a band. Filters keep the same scale.',
    ],
    ...(hourly
      ? ([
          [
            '18h',
            'One reported UTC hour, here 18:00–19:00 UTC. It is the latest reported hour of a UTC day that is not complete. It is not a daily mean.',
          ],
        ] as [string, string][])
      : []),
    ['*', 'Partial coverage of a daily value.'],
    ['–', 'No reported value. This is not a zero value.'],
  ];
  return (
    <details className="board-key">
      <summary>Key</summary>
      {drawn.mix ? (
        <ul className="board-fuels">
          {fuelGroups.map((group) => (
            <li key={group.key}>
              <span className="board-swatch" style={{ background: group.colour }} /> {group.label}
            </li>
          ))}
        </ul>
      ) : null}
      <dl>
        {entries.map(([term, text]) => (
          <div key={term}>
            <dt>{term}</dt>
            <dd>{text}</dd>
          </div>
        ))}
      </dl>
      {drawn.spread ? (
        <ScaleLegend title="Daily spread magnitude" unit="€/MWh" scale={spreadScale} items="connections" />
      ) : null}
    </details>
  );
}

export function BoardFooter({ board, spread }: { board: MarketBoard; spread: boolean }) {
  const days = gasDays(board);
  const notes = board.warnings.map(warningText);
  return (
    <footer className="board-footer">
      <p>
        <span>Daily summary · {formatDay(board.day)}</span> <span>Prices · market-day mean</span>{' '}
        <span>{powerLine(board)}</span>
        {days.length ? (
          <span>
            {' '}
            Gas days · {days.map((day) => (/^\d{4}-\d{2}-\d{2}$/.test(day) ? formatDay(day) : day)).join(', ')}
          </span>
        ) : null}
      </p>
      <p>Reported · {reportedCounts(board, spread).join(' · ')}</p>
      {notes.length ? (
        <details className="board-notes">
          <summary>
            {notes.length} source {notes.length === 1 ? 'note' : 'notes'}
          </summary>
          <ul>
            {notes.map((note, index) => (
              <li key={index}>{note}</li>
            ))}
          </ul>
        </details>
      ) : null}
    </footer>
  );
}

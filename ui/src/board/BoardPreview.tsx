// The Item Preview of a board selection: the zone, country or border with its readings, its reading
// history and hourly readings, the supplemental readings of the place, and the country gas sections.
import type { ReactNode } from 'react';
import { ArrowLeftRight, MessageSquarePlus, Pin } from 'lucide-react';
import type { BoardCell, EnergySnapshot, MarketBoard } from '../energy/schema';
import { fuelGroups } from '../energy/vocabulary';
import { countryName } from '../energy/zones';
import { formatDay, formatTime } from '../lib/dates';
import { britishNumber } from '../lib/number-formats';
import { SupplementalReadings } from '../snapshots/SupplementalReadings';
import {
  flowSense,
  selectionTitle,
  usableValue,
  type BoardBorder,
  type BoardCountry,
  type BoardZone,
} from './board-text';
import { placeReadings } from './place-readings';
import type { BoardSelection } from './selection';
import { routeOf, tileByCode } from './layout';

// What the reading history of a place is asked for: the scope, the place, the board day and the open
// capture, and for a border its two zones.
export type HistoryRequest = {
  scope: 'zone' | 'country' | 'border';
  place: string;
  name: string;
  day: string;
  snapshot: EnergySnapshot;
  // Country histories in the board preview keep to the fields that have a board cell.
  boardFields: boolean;
  border?: { from: string; to: string };
  // The field the history opens at.
  initialKey?: string;
};

// The sections the readings views fill: the hourly readings card and the reading history.
export type PreviewSections = {
  hourly?: (selection: BoardSelection, day: string, subject: string) => ReactNode;
  history?: (request: HistoryRequest) => ReactNode;
};

type Props = {
  board: MarketBoard;
  snapshot: EnergySnapshot;
  selection: BoardSelection;
  ask?: () => void;
  pin?: () => void;
  openCountry: (code: string) => void;
  pinned: boolean;
  sections?: PreviewSections;
};

const stateTags: Record<BoardCell['state'], string> = {
  observed: 'Reported',
  partial: 'Partial',
  missing: 'Missing',
  unsupported: 'Outside coverage',
  error: 'Source error',
};
const two = (hour: number) => String(hour).padStart(2, '0');
const three = (value: number) => britishNumber(value, { maximumFractionDigits: 3 });

export function stateTag(cell: BoardCell): string {
  return cell.hour !== undefined ? `${two(cell.hour)}:00 UTC hour` : stateTags[cell.state];
}

// The period with its leading day written out.
const periodLine = (period: string) => period.replace(/^(\d{4}-\d{2}-\d{2})/, (day) => formatDay(day));

function CellReading({ label, unit, cell }: { label: string; unit: string; cell: BoardCell }) {
  return (
    <details className="board-reading">
      <summary>
        <span>{label}</span> <strong>{cell.value === null ? '—' : `${three(cell.value)} ${unit}`}</strong>{' '}
        <span className="board-state">{stateTag(cell)}</span>
      </summary>
      <p>{periodLine(cell.period)}</p>
      <p>{cell.source}</p>
      {cell.note ? <p>{cell.note}</p> : null}
    </details>
  );
}

function ZoneReadings({ zone }: { zone: BoardZone }) {
  const mix = [...zone.fuelMix].sort((a, b) => b.value - a.value);
  const total = mix.reduce((sum, entry) => sum + entry.value, 0);
  const hour = zone.generation.hour;
  const colour = (fuel: string) => fuelGroups.find((group) => group.key === fuel)?.colour ?? '#6b7280';
  const name = (fuel: string) => fuelGroups.find((group) => group.key === fuel)?.label ?? fuel;
  return (
    <>
      <section aria-label="Zone readings">
        <h4>Zone readings</h4>
        <CellReading label="Day-ahead price" unit="€/MWh" cell={zone.price} />
        <CellReading label="Demand" unit="GW" cell={zone.demand} />
        <CellReading label="Reported generation" unit="GW" cell={zone.generation} />
        <CellReading label="Renewable share of reported generation" unit="%" cell={zone.renewableShare} />
      </section>
      <section aria-label="Reported fuel mix">
        <h4>Reported fuel mix</h4>
        <p className="board-preview-meta">
          {hour !== undefined ? `${two(hour)}:00 UTC hour · GW` : 'Daily average · GW (UTC)'}
        </p>
        {mix.length && total > 0 ? (
          <>
            <div className="board-fuel-bar" aria-hidden="true">
              {mix.map((entry) => (
                <span key={entry.fuel} style={{ flex: entry.value, background: colour(entry.fuel) }} />
              ))}
            </div>
            <ul className="board-fuel-list">
              {mix.map((entry) => (
                <li key={entry.fuel}>
                  {name(entry.fuel)} {three(entry.value)}
                </li>
              ))}
            </ul>
          </>
        ) : (
          <p>No fuel mix readings for this zone.</p>
        )}
      </section>
    </>
  );
}

function Interconnector({ border }: { border: BoardBorder }) {
  const flow = usableValue(border.flow);
  const sense = flowSense(flow);
  const direction =
    sense === 'unknown'
      ? 'No reported direction'
      : sense === 'none'
        ? 'Zero net flow'
        : sense === 'forward'
          ? `${border.from} → ${border.to}`
          : `${border.to} → ${border.from}`;
  return (
    <section aria-label="Interconnector">
      <h4>Interconnector</h4>
      <p>{direction}</p>
      <CellReading label={`Net flow · ${border.from} → ${border.to}`} unit="GW" cell={border.flow} />
      <CellReading label={`Price spread · ${border.to} − ${border.from}`} unit="€/MWh" cell={border.spread} />
    </section>
  );
}

const gasReadings: { key: 'gasFill' | 'gasStock' | 'gasWithdrawal' | 'lngSendOut'; label: string; unit: string }[] = [
  { key: 'gasFill', label: 'Gas storage fill', unit: '%' },
  { key: 'gasStock', label: 'Gas in storage', unit: 'TWh' },
  { key: 'gasWithdrawal', label: 'Net withdrawal', unit: 'GWh/day' },
  { key: 'lngSendOut', label: 'LNG send-out', unit: 'GWh/day' },
];

// One section per gas period of the country's gas readings.
function CountryGas({ country }: { country: BoardCountry }) {
  const periods = new Map<string, typeof gasReadings>();
  for (const reading of gasReadings) {
    const cell = country[reading.key];
    if (cell.state === 'missing' && cell.value === null && !cell.period) continue;
    periods.set(cell.period, [...(periods.get(cell.period) ?? []), reading]);
  }
  return (
    <>
      {[...periods].map(([period, readings]) => {
        const gasDay = /^(\d{4}-\d{2}-\d{2})/.exec(period)?.[1];
        return (
          <section key={period} aria-label={`${country.name} · Gas`}>
            <h4>{country.name} · Gas</h4>
            <p className="board-preview-meta">{gasDay ? `Gas day ${formatDay(gasDay)}` : period}</p>
            {readings.map((reading) => (
              <CellReading key={reading.key} label={reading.label} unit={reading.unit} cell={country[reading.key]} />
            ))}
          </section>
        );
      })}
    </>
  );
}

// Hourly days file borders by their registry route, whichever way round a board names them.
function hourlySelection(selection: BoardSelection, border: BoardBorder | undefined): BoardSelection {
  if (!border) return selection;
  return { kind: 'border', id: routeOf(border.from, border.to)?.route.id ?? border.id };
}

// A border the board has no row for is named by its route's two zones.
function routeEnds(selection: BoardSelection): { from: string; to: string } | undefined {
  const [from, to] = selection.kind === 'border' ? selection.id.split('--') : [];
  return from && to ? { from, to } : undefined;
}

const kindNames = { zone: 'Bidding zone', country: 'Country', border: 'Market border' } as const;

export function BoardPreview({ board, snapshot, selection, ask, pin, openCountry, pinned, sections }: Props) {
  const title = selectionTitle(selection, board, {
    zone: (code) => tileByCode.get(code)?.label ?? code,
    country: countryName,
  });
  const zone = selection.kind === 'zone' ? board.zones.find((entry) => entry.code === selection.id) : undefined;
  const border = selection.kind === 'border' ? board.borders.find((entry) => entry.id === selection.id) : undefined;
  const countryCodes =
    selection.kind === 'country'
      ? [selection.id]
      : selection.kind === 'zone'
        ? (zone?.countries ?? tileByCode.get(selection.id)?.countries ?? [])
        : [];
  const countries = countryCodes
    .map((code) => board.countries.find((entry) => entry.code === code))
    .filter((entry): entry is BoardCountry => entry !== undefined);
  const supplemental = placeReadings(snapshot.supplementalReadings ?? [], selection);
  const nothing = !zone && !border && countries.length === 0 && supplemental.length === 0;
  const profileCode = selection.kind === 'country' ? selection.id : countryCodes[0];
  return (
    <article className="board-preview" aria-label={title}>
      <header className="board-preview-header">
        {pin && !pinned ? (
          <button
            type="button"
            className="bar-icon"
            aria-label={`Pin ${title} in a new window`}
            title={`Pin ${title} in a new window`}
            onClick={pin}
          >
            <Pin size={13} aria-hidden="true" />
          </button>
        ) : null}
        <span className="board-badge" title={selection.id}>
          {selection.kind === 'border' ? <ArrowLeftRight size={12} aria-label="Market border" /> : selection.id}
        </span>
        <h3>{title}</h3>
        {ask ? (
          <button type="button" className="bar-button" title={`Start a chat about ${title}`} onClick={ask}>
            <MessageSquarePlus size={13} aria-hidden="true" /> Ask
          </button>
        ) : null}
      </header>
      <p className="board-preview-meta">
        {kindNames[selection.kind]} · Board day {formatDay(board.day)}
      </p>
      {selection.kind !== 'country' && sections?.history
        ? sections.history({
            scope: selection.kind,
            place: selection.id,
            name: title,
            day: board.day,
            snapshot,
            boardFields: false,
            border: border ? { from: border.from, to: border.to } : routeEnds(selection),
          })
        : null}
      {zone ? <ZoneReadings zone={zone} /> : null}
      {border ? <Interconnector border={border} /> : null}
      {sections?.hourly ? sections.hourly(hourlySelection(selection, border), board.day, title) : null}
      {supplemental.length ? <SupplementalReadings readings={supplemental} /> : null}
      {profileCode ? (
        <button type="button" className="bar-button" onClick={() => openCountry(profileCode)}>
          Open country profile
        </button>
      ) : null}
      {countries.map((country) => (
        <div key={country.code}>
          {sections?.history
            ? sections.history({
                scope: 'country',
                place: country.code,
                name: country.name,
                day: board.day,
                snapshot,
                boardFields: true,
              })
            : null}
          <CountryGas country={country} />
        </div>
      ))}
      {nothing ? <p>This snapshot has no readings for {selection.id}.</p> : null}
      <p className="board-preview-stamp">Retrieved {formatTime(board.fetchedAt)}</p>
    </article>
  );
}

// The Map Grid view of the Data Canvas: its controls (display switch, region, board day, layers and
// Compare) over the market board or the board comparison.
import { useState, type ReactNode } from 'react';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState } from '../energy/controller/snapshot-actions';
import type { EnergySnapshot } from '../energy/schema';
import { BoardComparison } from './BoardComparison';
import { BoardDayPicker } from './BoardDayPicker';
import { BoardLayers } from './BoardLayers';
import { defaultChannels, type Channels, type Highlight } from './channels';
import { MarketBoard } from './MarketBoard';
import type { BoardSelection } from './selection';

// What the app root gives the Map Grid about the board: the selection, the canvas search and the
// controller's board-day action (desktop only).
export type MapGridBoard = {
  selection: BoardSelection | null;
  select: (selection: BoardSelection) => void;
  query: string;
  changeBoardDay: ((day: string | null) => void) | null;
  dayBusy: boolean;
  // The stored captures whose days the day picker marks, and how to list them afresh.
  stored: readonly SnapshotEntry[];
  // Whether that list has arrived; before it has, the picker marks no day.
  listing: ListState;
  loadStored: () => Promise<void>;
  dayError: string;
};

type Props = {
  snapshot: EnergySnapshot;
  regionSelect: ReactNode;
  // The applied region's country codes, or null for every region.
  regionCountries: readonly string[] | null;
  showSnapshots: () => void;
  board?: MapGridBoard;
  // The country atlas, drawn with the canvas's filters; switching displays clears the selection.
  atlas?: { render: (regionSelect: ReactNode) => ReactNode; clearSelection: () => void };
};

const idleBoard: MapGridBoard = {
  selection: null,
  select: () => {},
  query: '',
  changeBoardDay: null,
  dayBusy: false,
  dayError: '',
  stored: [],
  listing: 'listed',
  loadStored: async () => {},
};

type Display = 'board' | 'atlas';

function DisplaySwitch({
  display,
  choose,
  atlas,
}: {
  display: Display;
  choose: (display: Display) => void;
  atlas: boolean;
}) {
  const option = (value: Display, label: string) => (
    <button
      type="button"
      role="radio"
      aria-checked={display === value}
      className={`bar-button${display === value ? ' is-active' : ''}`}
      disabled={value === 'atlas' && !atlas}
      onClick={() => choose(value)}
    >
      {label}
    </button>
  );
  return (
    <div className="board-display" role="radiogroup" aria-label="Map Grid display">
      {option('board', 'Market board')}
      {option('atlas', 'Country atlas')}
    </div>
  );
}

export function MapGrid({ snapshot, regionSelect, regionCountries, showSnapshots, board = idleBoard, atlas }: Props) {
  const [display, setDisplay] = useState<Display>('board');
  const [channels, setChannels] = useState<Channels>(defaultChannels);
  const [highlight, setHighlight] = useState<Highlight>(null);
  const [comparing, setComparing] = useState(false);
  const choose = (next: Display) => {
    if (next === display) return;
    atlas?.clearSelection();
    setDisplay(next);
  };
  const switcher = <DisplaySwitch display={display} choose={choose} atlas={atlas !== undefined} />;
  if (display === 'atlas' && atlas) {
    return (
      <>
        <div className="map-grid-controls ev-toolbar">{switcher}</div>
        {atlas.render(regionSelect)}
      </>
    );
  }
  const marketBoard = snapshot.marketBoard;
  return (
    <>
      <div className="map-grid-controls ev-toolbar">
        {switcher}
        {regionSelect}
        {board.changeBoardDay ? (
          <BoardDayPicker
            boardDay={marketBoard?.day ?? null}
            busy={board.dayBusy}
            changeDay={board.changeBoardDay}
            stored={board.stored}
            listing={board.listing}
            loadStored={board.loadStored}
          />
        ) : null}
        {marketBoard && !comparing ? (
          <BoardLayers channels={channels} onChange={setChannels} onPreview={setHighlight} />
        ) : null}
        <button
          type="button"
          className="bar-button"
          aria-pressed={comparing}
          title="Compare board days"
          onClick={() => setComparing(!comparing)}
        >
          Compare
        </button>
      </div>
      {board.dayError ? (
        <p className="canvas-status" role="status">
          {board.dayError}
        </p>
      ) : null}
      {!marketBoard ? (
        <div className="canvas-message" role="status">
          <p className="canvas-message-title">This snapshot contains country summaries</p>
          <p>Open a snapshot with bidding-zone data. To get the board for this day, request the data again.</p>
          <button type="button" className="bar-button" onClick={showSnapshots}>
            Browse snapshots
          </button>
        </div>
      ) : comparing ? (
        <BoardComparison
          key={`${marketBoard.day}|${marketBoard.fetchedAt}`}
          board={marketBoard}
          saved={snapshot.capturedAt}
        />
      ) : (
        <MarketBoard
          board={marketBoard}
          channels={channels}
          highlight={highlight}
          selection={board.selection}
          onSelect={board.select}
          query={board.query}
          countryCodes={regionCountries}
        />
      )}
    </>
  );
}

// Moves the Data Canvas to another board day, or back to the latest board, through the snapshot
// controller. Days run from 2015-01-01 to today (UTC); its calendar is the Snapshots screen's, marked
// with what is stored for each day.
import { useMemo, useRef, useState } from 'react';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { addDays, utcToday } from '../energy/reporting-day';
import { formatDay } from '../lib/dates';
import { useDismiss } from '../lib/use-dismiss';
import { usePopupAcrossPane } from '../lib/use-popup-in-pane';
import type { SnapshotEntry } from '../energy/catalogue-rows';
import type { ListState } from '../energy/controller/snapshot-actions';
import { errorText } from '../lib/errors';
import { monthOf } from '../snapshots/calendar-month';
import { CalendarGrid } from '../snapshots/CalendarGrid';
import { buildDayIndexes } from '../snapshots/day-index';
import { useUnreadableCaptures, withUnreadable } from '../energy/unreadable-captures';
import { CalendarKey, markedDays } from '../snapshots/DayMarks';
import '../snapshots/snapshots.css';
import { cursorInMonth, MonthTools } from '../snapshots/MonthTools';
import { boardDayInRange, firstBoardDay } from './board-days';

type Props = {
  boardDay: string | null;
  busy: boolean;
  // A day, or null for the latest board.
  changeDay: (day: string | null) => void;
  // The stored captures, and their list asked for afresh when the calendar opens.
  stored: readonly SnapshotEntry[];
  listing: ListState;
  loadStored: () => Promise<void>;
};

export function BoardDayPicker({ boardDay, busy, changeDay, stored, listing, loadStored }: Props) {
  const today = utcToday();
  const [open, setOpen] = useState(false);
  const [listError, setListError] = useState('');
  // Marked as the Snapshots screen marks them: a capture the page cannot read covers no day.
  const unreadable = useUnreadableCaptures();
  const marks = markedDays(
    useMemo(() => buildDayIndexes(withUnreadable(stored, unreadable)), [stored, unreadable]),
    'all',
    listing,
  );
  const controls = useRef<HTMLDivElement>(null);
  useDismiss(open, [controls], () => setOpen(false));
  const popup = useRef<HTMLDivElement>(null);
  usePopupAcrossPane(popup, open);
  const [cursor, setCursor] = useState(boardDay ?? today);
  const month = monthOf(cursor);
  const step = (count: number) => (boardDay ? addDays(boardDay, count) : null);
  const movable = (day: string | null) => !busy && day !== null && boardDayInRange(day, today);
  const choose = (day: string | null) => {
    setOpen(false);
    changeDay(day);
  };
  const latest = (
    <button
      type="button"
      className="bar-button"
      title="Open the latest published board"
      disabled={busy}
      onClick={() => choose(null)}
    >
      Latest
    </button>
  );
  return (
    <div className="board-day" role="group" aria-label="Board day controls" ref={controls}>
      <button
        type="button"
        className="bar-icon"
        aria-label="Previous board day"
        title="Previous board day"
        disabled={!movable(step(-1))}
        onClick={() => choose(step(-1))}
      >
        <ChevronLeft size={13} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="bar-button"
        title={busy ? 'Loading board…' : 'Choose a board day'}
        aria-expanded={open}
        onClick={() => {
          setCursor(boardDay && boardDayInRange(boardDay, today) ? boardDay : today);
          if (!open) {
            setListError('');
            loadStored().catch((failure) => setListError(`Stored days could not be shown. ${errorText(failure)}`));
          }
          setOpen(!open);
        }}
      >
        {busy ? 'Loading…' : boardDay ? formatDay(boardDay) : 'Board day'}
      </button>
      <button
        type="button"
        className="bar-icon"
        aria-label="Next board day"
        title="Next board day"
        disabled={!movable(step(1))}
        onClick={() => choose(step(1))}
      >
        <ChevronRight size={13} aria-hidden="true" />
      </button>
      {latest}
      {open ? (
        <div
          ref={popup}
          className="board-day-popup reporting-date-popup"
          role="dialog"
          aria-label="Board day"
          onKeyDown={(event) => event.key === 'Escape' && setOpen(false)}
        >
          <div className="reporting-date-bar">
            {latest}
            <MonthTools
              label="Board"
              month={month}
              min={firstBoardDay}
              max={today}
              showMonth={(next) => setCursor(cursorInMonth(cursor, next, firstBoardDay, today))}
            />
          </div>
          <CalendarGrid
            month={month}
            cursor={cursor}
            available={(day) => boardDayInRange(day, today)}
            {...marks}
            selected={(day) => day === boardDay}
            onCursor={setCursor}
            onPick={(day) => choose(day)}
            disabled={busy}
          />
          <CalendarKey />
          {listError ? <p role="alert">{listError}</p> : null}
        </div>
      ) : null}
    </div>
  );
}

// The marks of the snapshots calendar: each day's coverage mark and error dot, its label, and the key
// that names them. The Snapshots screen and the board day picker draw their calendars with them.
import type { ListState } from '../energy/controller/snapshot-actions';
import { formatDay } from '../energy/formats';
import { dayLabel, dayView, markNames, type DayIndexes, type SnapshotFilter } from './day-index';

// Until the list of stored captures has arrived a day is only its date: no mark would be true yet.
export function markedDays(indexes: DayIndexes, filter: SnapshotFilter, listing: ListState) {
  if (listing !== 'listed')
    return {
      label: (day: string) => formatDay(day),
      cell: (day: string) => <span className="day-number">{Number(day.slice(8))}</span>,
    };
  return {
    label: (day: string) => {
      const view = dayView(indexes, day, filter);
      return dayLabel(day, view.mark, view.state.hasError);
    },
    cell: (day: string) => {
      const view = dayView(indexes, day, filter);
      return (
        <>
          <span className="day-number">{Number(day.slice(8))}</span>
          <span className="coverage-mark" data-mark={view.mark} />
          {view.state.hasError && <span className="error-dot" />}
        </>
      );
    },
  };
}

export function CalendarKey() {
  return (
    <ul className="snapshot-legend" aria-label="Calendar key">
      {(['full', 'partial', 'none', 'archived'] as const).map((mark) => (
        <li key={mark} data-mark={mark}>
          <span className="coverage-mark" data-mark={mark} aria-hidden="true" />
          {markNames[mark]}
        </li>
      ))}
      <li data-mark="error">
        <span className="legend-error-dot" aria-hidden="true" />
        Error
      </li>
    </ul>
  );
}

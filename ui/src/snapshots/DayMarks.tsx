// The marks of the snapshots calendar: each day's coverage mark and error dot, its label, and the key
// that names them. The Snapshots screen and the board day picker draw their calendars with them.
import { dayLabel, dayView, markNames, type DayIndexes, type SnapshotFilter } from './day-index';

export function markedDays(indexes: DayIndexes, filter: SnapshotFilter) {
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

// A month of day cells, Monday to Sunday, with one cell in the tab order and arrow/page keys between
// offered days. The snapshots calendar and the reporting-date pop-up both draw their months with it.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { monthGrid, monthOf, moveFocus, tabStop } from './calendar-month';

const weekdays = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'];

type Props = {
  month: string;
  cursor: string;
  available: (day: string) => boolean;
  label: (day: string) => string;
  selected?: (day: string) => boolean;
  cell?: (day: string) => ReactNode;
  onPick: (day: string) => void;
  // Focus moved by a key, possibly into another month.
  onCursor: (day: string) => void;
  disabled?: boolean;
};

export function CalendarGrid({ month, cursor, available, label, selected, cell, onPick, onCursor, disabled }: Props) {
  const grid = useRef<HTMLTableElement>(null);
  const keyed = useRef(false);
  const stop = tabStop(month, cursor, available);

  useEffect(() => {
    if (!keyed.current) return;
    keyed.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`button[data-day="${cursor}"]`)?.focus();
  }, [cursor, month]);

  function onKey(event: KeyboardEvent<HTMLButtonElement>, day: string) {
    const next = moveFocus(day, event.key, event.shiftKey, available);
    if (!['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End'].includes(event.key))
      return;
    event.preventDefault();
    if (next === null) return;
    keyed.current = true;
    onCursor(next);
  }

  return (
    <table className="snapshot-calendar-grid" role="grid" ref={grid} data-month={monthOf(`${month}-01`)}>
      <thead>
        <tr>
          {weekdays.map((name) => (
            <th key={name} scope="col">
              {name}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {monthGrid(month).map((week, row) => (
          <tr key={row}>
            {week.map((day, column) =>
              day === null ? (
                <td key={column} />
              ) : (
                <td key={day} aria-selected={selected?.(day) ?? false}>
                  <button
                    type="button"
                    data-day={day}
                    aria-label={label(day)}
                    disabled={disabled || !available(day)}
                    tabIndex={day === stop ? 0 : -1}
                    onClick={() => onPick(day)}
                    onKeyDown={(event) => onKey(event, day)}
                  >
                    {cell ? cell(day) : Number(day.slice(8))}
                  </button>
                </td>
              ),
            )}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

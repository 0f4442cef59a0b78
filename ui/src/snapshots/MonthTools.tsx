// The month tools above a calendar between min and max: previous and next month, and month and year
// selects named after the calendar ("Board month", "Reporting month").
import { addMonths, monthOf } from './calendar-month';

const monthNames = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export function clampMonth(month: string, min: string, max: string): string {
  if (month < monthOf(min)) return monthOf(min);
  if (month > monthOf(max)) return monthOf(max);
  return month;
}

type Props = { label: string; month: string; min: string; max: string; showMonth: (month: string) => void };

export function MonthTools({ label, month, min, max, showMonth }: Props) {
  const years: number[] = [];
  for (let year = Number(min.slice(0, 4)); year <= Number(max.slice(0, 4)); year += 1) years.push(year);
  return (
    <>
      <button
        type="button"
        aria-label="Previous month"
        disabled={month <= monthOf(min)}
        onClick={() => showMonth(addMonths(`${month}-01`, -1).slice(0, 7))}
      >
        ‹
      </button>
      <select
        aria-label={`${label} month`}
        value={month.slice(5, 7)}
        onChange={(event) => showMonth(`${month.slice(0, 4)}-${event.target.value}`)}
      >
        {monthNames.map((name, index) => {
          const key = String(index + 1).padStart(2, '0');
          const candidate = `${month.slice(0, 4)}-${key}`;
          return (
            <option key={key} value={key} disabled={candidate < monthOf(min) || candidate > monthOf(max)}>
              {name}
            </option>
          );
        })}
      </select>
      <select
        aria-label={`${label} year`}
        value={month.slice(0, 4)}
        onChange={(event) => showMonth(`${event.target.value}-${month.slice(5, 7)}`)}
      >
        {years.map((year) => (
          <option key={year} value={String(year)}>
            {year}
          </option>
        ))}
      </select>
      <button
        type="button"
        aria-label="Next month"
        disabled={month >= monthOf(max)}
        onClick={() => showMonth(addMonths(`${month}-01`, 1).slice(0, 7))}
      >
        ›
      </button>
    </>
  );
}

// The cursor day moved to another month (clamped to the range), keeping the day of month.
export function cursorInMonth(cursor: string, next: string, min: string, max: string): string {
  const month = monthOf(cursor);
  const target = clampMonth(next, min, max);
  const steps =
    (Number(target.slice(0, 4)) - Number(month.slice(0, 4))) * 12 +
    Number(target.slice(5, 7)) -
    Number(month.slice(5, 7));
  return addMonths(cursor, steps);
}

// A reporting day typed as text or chosen from a calendar pop-up between min and max.
import { useState } from 'react';
import { formatDay } from '../energy/formats';
import { addMonths, monthOf } from './calendar-month';
import { CalendarGrid } from './CalendarGrid';
import { parseReportingDay } from '../energy/reporting-day';
import './snapshots.css';

type Props = {
  label: string;
  value: string;
  min: string;
  max: string;
  disabled?: boolean;
  change: (text: string) => void;
};

const monthNames = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function clampMonth(month: string, min: string, max: string): string {
  if (month < monthOf(min)) return monthOf(min);
  if (month > monthOf(max)) return monthOf(max);
  return month;
}

export function ReportingDateField({ label, value, min, max, disabled, change }: Props) {
  const [open, setOpen] = useState(false);
  const [cursor, setCursor] = useState(max);
  const month = monthOf(cursor);
  const inRange = (day: string) => day >= min && day <= max;

  function openCalendar() {
    const typed = parseReportingDay(value);
    setCursor(typed && inRange(typed) ? typed : max);
    setOpen(true);
  }

  // Shows another month, keeping the day of month.
  function showMonth(next: string) {
    const target = clampMonth(next, min, max);
    const steps = (Number(target.slice(0, 4)) - Number(month.slice(0, 4))) * 12 + Number(target.slice(5, 7)) - Number(month.slice(5, 7));
    setCursor(addMonths(cursor, steps));
  }

  const years: number[] = [];
  for (let year = Number(min.slice(0, 4)); year <= Number(max.slice(0, 4)); year += 1) years.push(year);

  return (
    <span className="reporting-date-field">
      <input
        type="text"
        value={value}
        placeholder="YYYY-MM-DD"
        maxLength={10}
        title="Enter YYYY-MM-DD or DDMMYYYY"
        aria-label={label}
        disabled={disabled}
        onChange={(event) => change(event.target.value)}
        onBlur={() => {
          const day = parseReportingDay(value);
          if (day && day !== value) change(day);
        }}
      />
      <button type="button" aria-label={`Choose ${label} date`} disabled={disabled} onClick={() => (open ? setOpen(false) : openCalendar())}>
        ▦
      </button>
      {open && (
        <div className="reporting-date-popup" role="dialog" aria-label={`${label} date`} onKeyDown={(event) => event.key === 'Escape' && setOpen(false)}>
          <div className="reporting-date-bar">
            <button type="button" aria-label="Previous month" disabled={month <= monthOf(min)} onClick={() => showMonth(addMonths(`${month}-01`, -1).slice(0, 7))}>
              ‹
            </button>
            <select aria-label={`${label} month`} value={month.slice(5, 7)} onChange={(event) => showMonth(`${month.slice(0, 4)}-${event.target.value}`)}>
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
            <select aria-label={`${label} year`} value={month.slice(0, 4)} onChange={(event) => showMonth(`${event.target.value}-${month.slice(5, 7)}`)}>
              {years.map((year) => (
                <option key={year} value={String(year)}>
                  {year}
                </option>
              ))}
            </select>
            <button type="button" aria-label="Next month" disabled={month >= monthOf(max)} onClick={() => showMonth(addMonths(`${month}-01`, 1).slice(0, 7))}>
              ›
            </button>
            <button type="button" onClick={() => setOpen(false)}>
              Close calendar
            </button>
          </div>
          <CalendarGrid
            month={month}
            cursor={cursor}
            available={inRange}
            label={formatDay}
            selected={(day) => day === parseReportingDay(value)}
            onCursor={setCursor}
            onPick={(day) => {
              change(day);
              setOpen(false);
            }}
          />
        </div>
      )}
    </span>
  );
}

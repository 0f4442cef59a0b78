// A reporting day typed as text or chosen from a calendar pop-up between min and max.
import { useRef, useState } from 'react';
import { formatDay } from '../energy/formats';
import { monthOf } from './calendar-month';
import { cursorInMonth, MonthTools } from './MonthTools';
import { CalendarGrid } from './CalendarGrid';
import { parseReportingDay } from '../energy/reporting-day';
import { useDismiss } from '../lib/use-dismiss';
import { usePopupAcrossPane } from '../lib/use-popup-in-pane';
import { useShownDay } from './shown-day';
import './snapshots.css';

type Props = {
  label: string;
  value: string;
  min: string;
  max: string;
  disabled?: boolean;
  change: (text: string) => void;
};

export function ReportingDateField({ label, value, min, max, disabled, change }: Props) {
  const [open, setOpen] = useState(false);
  const shown = useShownDay(value, change);
  const field = useRef<HTMLSpanElement>(null);
  useDismiss(open, [field], () => setOpen(false));
  const popup = useRef<HTMLDivElement>(null);
  usePopupAcrossPane(popup, open);
  const [cursor, setCursor] = useState(max);
  const month = monthOf(cursor);
  const inRange = (day: string) => day >= min && day <= max;

  function openCalendar() {
    const typed = parseReportingDay(value);
    setCursor(typed && inRange(typed) ? typed : max);
    setOpen(true);
  }

  const showMonth = (next: string) => setCursor(cursorInMonth(cursor, next, min, max));

  return (
    <span className="reporting-date-field" ref={field}>
      <input
        type="text"
        {...shown.input}
        placeholder="YYYY-MM-DD"
        title="Enter YYYY-MM-DD or DDMMYYYY"
        aria-label={label}
        disabled={disabled}
        onBlur={() => {
          shown.stopTyping();
          if (shown.day && shown.day !== value) change(shown.day);
        }}
      />
      <button
        type="button"
        aria-label={`Choose ${label} date`}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openCalendar())}
      >
        ▦
      </button>
      {open && (
        <div
          ref={popup}
          className="reporting-date-popup"
          role="dialog"
          aria-label={`${label} date`}
          onKeyDown={(event) => event.key === 'Escape' && setOpen(false)}
        >
          <div className="reporting-date-bar">
            <MonthTools label={label} month={month} min={min} max={max} showMonth={showMonth} />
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

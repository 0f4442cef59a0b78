// A day field's text: the day as the page writes days ("18 Dec 2026") while the person is not editing it, and
// the text as typed while they are, so a day reads alike in every view and is still typed as "YYYY-MM-DD".
import { useState } from 'react';
import { formatDay } from '../energy/formats';
import { parseReportingDay } from '../energy/reporting-day';

export function useShownDay(text: string) {
  const [editing, setEditing] = useState(false);
  const day = parseReportingDay(text);
  return {
    day,
    input: {
      value: !editing && day ? formatDay(day) : text,
      maxLength: editing ? 10 : undefined,
      onFocus: () => setEditing(true),
    },
    stopEditing: () => setEditing(false),
  };
}

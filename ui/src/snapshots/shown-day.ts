// A day field's text: the day as the page writes days ("18 Dec 2026") until the person types into it, then
// the text as typed, so a day reads alike in every view. The parser reads the page's form back.
import { useState } from 'react';
import { formatDay } from '../energy/formats';
import { parseReportingDay } from '../energy/reporting-day';

export function useShownDay(text: string, change: (text: string) => void) {
  const [typing, setTyping] = useState(false);
  const day = parseReportingDay(text);
  return {
    day,
    input: {
      value: !typing && day ? formatDay(day) : text,
      // "18 Dec 2026" is the longest form a day is read in.
      maxLength: 11,
      onChange: (event: { target: { value: string } }) => {
        setTyping(true);
        change(event.target.value);
      },
    },
    stopTyping: () => setTyping(false),
  };
}

// The clock the age badge reads: re-read when the window gains focus and at the next moment the badge's
// text or the stale mark can change, so no timer ticks while nothing on screen would move.
import { useEffect, useState } from 'react';
import { nextAgeCheckMs } from './capture-texts';

export function useSnapshotAge(capturedAt: string | undefined): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const refresh = () => setNow(Date.now());
    window.addEventListener('focus', refresh);
    return () => window.removeEventListener('focus', refresh);
  }, []);
  useEffect(() => {
    if (!capturedAt || Number.isNaN(Date.parse(capturedAt))) return;
    const timer = window.setTimeout(() => setNow(Date.now()), nextAgeCheckMs(capturedAt, Date.now()));
    return () => window.clearTimeout(timer);
  }, [capturedAt, now]);
  return now;
}

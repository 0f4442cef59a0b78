// One view's hold on an hourly day: the cached answer, kept current by the freshness rule, and a refresh.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { utcToday } from '../energy/reporting-day';
import { errorMessage } from '../lib/errors';
import { hourlyCache, loadHourlyDay, loadPlan } from './hourly-cache';
import type { HourlyDay } from './hourly-day';

export type HourlyDayView = {
  data: HourlyDay | null | undefined;
  loading: boolean;
  error: string;
  future: boolean;
  refresh: () => void;
};

export function useHourlyDay(day: string): HourlyDayView {
  const subscribe = useCallback((listener: () => void) => hourlyCache.subscribe(day, listener), [day]);
  const data = useSyncExternalStore(subscribe, () => hourlyCache.get(day));
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  // Only the latest load's outcome reaches the view; every answer still reaches the cache.
  const latest = useRef(0);
  const future = day > utcToday();

  const load = useCallback(
    (refresh: boolean) => {
      const ticket = ++latest.current;
      setLoading(true);
      setError('');
      loadHourlyDay(day, refresh).then(
        () => ticket === latest.current && setLoading(false),
        (failure: unknown) => {
          if (ticket !== latest.current) return;
          setLoading(false);
          setError(errorMessage(failure));
        },
      );
    },
    [day],
  );

  useEffect(() => {
    setError('');
    const plan = loadPlan(day, Date.now());
    if (plan === 'none') {
      latest.current += 1;
      setLoading(false);
    } else {
      load(plan === 'refresh');
    }
  }, [day, load]);

  const refresh = useCallback(() => {
    if (!future) load(true);
  }, [future, load]);

  return { data, loading, error, future, refresh };
}

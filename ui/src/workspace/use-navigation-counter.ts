// A number that goes up whenever what the person looks at changes, so late replies can tell they are stale.
import { useRef } from 'react';

export function useNavigationCounter(watched: readonly unknown[]): number {
  const state = useRef({ count: 0, watched });
  const previous = state.current.watched;
  if (previous.length !== watched.length || watched.some((value, index) => !Object.is(value, previous[index]))) {
    state.current = { count: state.current.count + 1, watched };
  }
  return state.current.count;
}

// A value that arrives late (the library's root, read after the capture opened) as the counter should
// watch it: its first arrival changes nothing the person looks at, so it reads as none until it changes.
export function useArrivedValue<T>(value: T | undefined): T | undefined {
  const first = useRef<T | undefined>(undefined);
  first.current ??= value;
  return Object.is(value, first.current) ? undefined : value;
}

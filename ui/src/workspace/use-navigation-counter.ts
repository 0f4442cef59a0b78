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

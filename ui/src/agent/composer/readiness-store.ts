// The page's one agent readiness value.
import { useSyncExternalStore } from 'react';
import { invoke } from '../../bridge/bridge';
import { ReadinessStore } from './readiness';
import type { ReadinessState } from './models';

export const readiness = new ReadinessStore(invoke);

const idle = () => () => undefined;

// Subscribing starts the first check; views that need no readiness do not subscribe.
export function useReadiness(wanted: boolean): ReadinessState {
  return useSyncExternalStore(wanted ? readiness.subscribe : idle, readiness.get);
}

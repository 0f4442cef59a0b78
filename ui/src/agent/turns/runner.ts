// The page's one turn runner and progress store, and the hooks views read the live progress through.
import { useSyncExternalStore } from 'react';
import { invoke } from '../../bridge/bridge';
import { library } from '../../library/library';
import { fire } from '../../registers/window-events';
import { sessions } from '../sessions/sessions';
import { ProgressStore, type TurnProgress } from './progress';
import { TurnRunner } from './turn-runner';

export const turnProgress = new ProgressStore();

export const turnRunner = new TurnRunner({
  invoke,
  sessions,
  library: {
    snapshot: () => library.snapshot,
    reload: () => library.reload(),
    changeItem: (id, change) => library.changeItem(id, change),
    readOriginal: (id) => library.readOriginal(id),
  },
  progress: turnProgress,
  fire,
});

export function useTurnProgress(turnId: string | undefined): TurnProgress {
  return useSyncExternalStore(turnProgress.subscribe, () => turnProgress.get(turnId));
}

export function useFollowing(turnId: string | undefined): boolean {
  return useSyncExternalStore(turnProgress.subscribe, () => turnProgress.following(turnId));
}

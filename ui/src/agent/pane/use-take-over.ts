// Taking over a project turn this page does not follow: resume it once the session marks it as a
// project run, and until then ask the back end whether it knows the turn (again whenever
// "project-turn-started" names it).
import { useEffect, useState } from 'react';
import { invoke, listen } from '../../bridge/bridge';
import { errorText } from '../../lib/errors';
import { backEndEvents } from '../../registers/window-events';
import type { ChatSession } from '../sessions/schema';
import { isFolderProject } from '../sessions/session-store';
import { sessions } from '../sessions/sessions';
import { turnProgress, turnRunner } from '../turns/runner';

export function useTakeOver(
  chatId: string,
  project: string,
  session: ChatSession | null,
  following: boolean,
  desktop: boolean,
): string {
  const [failure, setFailure] = useState('');
  const pending = session?.pending;
  const projectRun = session?.projectRun === true;

  useEffect(() => {
    if (!desktop || !pending || !projectRun) return;
    if (turnProgress.following(pending)) return;
    turnRunner.resumeTurn(chatId, pending).catch((error: unknown) => setFailure(errorText(error)));
  }, [desktop, chatId, pending, projectRun]);

  useEffect(() => {
    if (!desktop || !pending || projectRun || following || !isFolderProject(project)) return;
    let live = true;
    let unlisten: (() => void) | null = null;
    const check = () =>
      invoke('project_turn_exists', { turnId: pending })
        .then(async (known) => {
          if (!live || known !== true) return;
          await sessions.updateSession(chatId, (now) =>
            now.pending === pending && !now.projectRun ? { ...now, projectRun: true } : now,
          );
        })
        .catch((error: unknown) => live && setFailure(errorText(error)));
    listen<unknown>(backEndEvents.projectTurnStarted, (event) => {
      if (String(event.payload).toLowerCase() === pending.toLowerCase()) void check();
    })
      .then((stop) => {
        if (!live) stop();
        else {
          unlisten = stop;
          void check();
        }
      })
      .catch((error: unknown) => live && setFailure(errorText(error)));
    return () => {
      live = false;
      unlisten?.();
    };
  }, [desktop, chatId, project, pending, projectRun, following]);

  return failure;
}

// The page's one snapshot controller: created once per page, fed the app root's inputs on every render,
// listening to the two catalogue events for the page's life.
import { useLayoutEffect, useState, useSyncExternalStore } from 'react';
import { desktopMode, invoke } from '../../bridge/bridge';
import { errorText } from '../../lib/errors';
import { library } from '../../library/library';
import { backEndEvents } from '../../registers/window-events';
import { useShellEvent } from '../../bridge/use-shell-event';
import { builtInWorkspace } from '../built-in';
import { takeStartList } from '../load-workspace';
import type { ControllerState, SnapshotAction } from './snapshot-actions';
import { SnapshotController, type ControllerInputs } from './snapshot-controller';

export type SnapshotControls = ControllerState & {
  act: (action: SnapshotAction) => Promise<boolean>;
  reload: () => Promise<void>;
  clearFeedback: () => void;
  autoRefresh: (capturedAt: string | undefined) => boolean;
  screenChosen: () => void;
};

function createController(): SnapshotController {
  return new SnapshotController({
    invoke: (command, args) => invoke(command, args),
    reloadLibrary: () => library.reload().then(() => undefined),
    now: () => Date.now(),
    desktop: desktopMode,
    builtIn: builtInWorkspace,
    startList: takeStartList,
  });
}

export function useSnapshotController(inputs: ControllerInputs): SnapshotControls {
  const [controller] = useState(createController);
  const state = useSyncExternalStore(controller.subscribe, () => controller.state);

  // Replies compare against the navigation of the latest render, so the inputs go in before any event runs.
  useLayoutEffect(() => {
    controller.setInputs(inputs);
  });

  const fail = (failure: unknown) => controller.showError(errorText(failure));
  useShellEvent(backEndEvents.snapshotsChanged, (event) => void controller.snapshotsChanged(event.payload), fail);
  useShellEvent(backEndEvents.captureProgress, (event) => controller.captureProgress(event.payload), fail);

  const [controls] = useState(() => ({
    act: (action: SnapshotAction) => controller.act(action),
    reload: () => controller.reload(),
    clearFeedback: () => controller.clearFeedback(),
    autoRefresh: (capturedAt: string | undefined) => controller.autoRefresh(capturedAt),
    screenChosen: () => controller.screenChosen(),
  }));
  return { ...state, ...controls };
}

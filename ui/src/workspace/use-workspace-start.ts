// The workspace's start in desktop mode: load the newest energy workspace and open it, then, once the
// library has arrived, reopen the chat that was last open for that capture; then keep remembering the
// open chat.
import { useEffect, useState } from 'react';
import { desktopMode } from '../bridge/bridge';
import { builtInWorkspace } from '../energy/built-in';
import { firstLoad } from '../energy/load-workspace';
import type { EnergyWorkspace } from '../energy/schema';
import { UnreadableCapture } from '../energy/unreadable-captures';
import { errorText } from '../lib/errors';
import { parseJson } from '../lib/replies';
import { library, useLibrarySnapshot } from '../library/library';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';
import { emptyWorkspace, type Workspace } from '../canvas/views';

type Start = {
  workspace: Workspace;
  // The start's capture is still loading.
  loading: boolean;
  // The start's library read is still on its way (the capture may be open already).
  libraryLoading: boolean;
  openChat: string;
  // The chat the start reopened once the library arrived ('' when none): the person did not choose it.
  restoredChat: string;
  setOpenChat: (id: string) => void;
  setError: (text: string) => void;
  // The capture time the start-up load brought, for the one automatic refresh of a stale capture.
  startCapturedAt: string | undefined;
  replaceWorkspace: (workspace: Workspace) => void;
};

// The built-in example is open from the first paint: outside desktop mode, while the first load runs
// and after it fails.
function startingWorkspace(): Workspace {
  return builtInWorkspace() ?? emptyWorkspace;
}

function rememberedChat(key: string, project: string): string {
  const stored = parseJson(readLocal(key));
  const chatId = stored && typeof stored === 'object' ? (stored as Record<string, unknown>).chatId : undefined;
  if (typeof chatId !== 'string' || !chatId) return '';
  const item = library.snapshot?.items.find((candidate) => candidate.id === chatId);
  return item && item.kind === 'chat' && item.project === project ? chatId : '';
}

export function useWorkspaceStart(setError: (text: string) => void): Start {
  const [workspace, setWorkspace] = useState<Workspace>(startingWorkspace);
  const [loading, setLoading] = useState(desktopMode);
  const [libraryLoading, setLibraryLoading] = useState(desktopMode);
  const [openChat, setOpenChat] = useState('');
  const [restoredChat, setRestoredChat] = useState('');
  const [openItemsKey, setOpenItemsKey] = useState('');
  const [startCapturedAt, setStartCapturedAt] = useState<string | undefined>(undefined);
  const snapshot = useLibrarySnapshot();

  useEffect(() => {
    if (!desktopMode) return;
    let live = true;
    (async () => {
      const open = (opened: EnergyWorkspace) => {
        setWorkspace(opened);
        setStartCapturedAt(opened.snapshot.capturedAt);
      };
      try {
        const opened = await firstLoad();
        if (!live || !opened) return;
        open(opened.workspace);
        setLoading(false);
        const projectId = opened.workspace.projectId;
        try {
          await opened.library;
        } catch (failure) {
          // The capture stays open (its project, the Snapshots list), with the library's failure beside it.
          if (live) setError(errorText(failure));
          return;
        }
        const held = library.snapshot;
        if (!live || !held) return;
        const key = storageKeys.openItems(held.root, projectId);
        setOpenItemsKey(key);
        const chat = rememberedChat(key, projectId);
        if (!chat) return;
        setOpenChat(chat);
        setRestoredChat(chat);
      } catch (failure) {
        if (!live) return;
        if (failure instanceof UnreadableCapture) {
          // The project stays open on the built-in example; the list marks the capture it could not read.
          setWorkspace({ ...startingWorkspace(), projectId: failure.projectId });
          setError(`${failure.reason} The built-in example snapshot is open.`);
        } else {
          setError(errorText(failure));
        }
      } finally {
        if (live) {
          setLoading(false);
          setLibraryLoading(false);
        }
      }
    })();
    return () => {
      live = false;
    };
  }, [setError]);

  // Remember the open chat under the key of the capture's library root and project.
  const root = snapshot?.root;
  useEffect(() => {
    if (!openItemsKey || root === undefined || openItemsKey !== storageKeys.openItems(root, workspace.projectId))
      return;
    writeLocal(openItemsKey, JSON.stringify({ chatId: openChat }));
  }, [openChat, openItemsKey, root, workspace.projectId, workspace.captureId]);

  // The library may have changed while the person was in another program.
  useEffect(() => {
    if (!workspace.projectId) return;
    const onFocus = () => {
      library.reload().catch((failure) => setError(errorText(failure)));
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [workspace.projectId, setError]);

  return {
    workspace,
    loading,
    libraryLoading,
    openChat,
    restoredChat,
    setOpenChat,
    setError,
    startCapturedAt,
    replaceWorkspace: setWorkspace,
  };
}

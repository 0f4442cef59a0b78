// What the library views of the workspace share: the energy project's deliverables and their labels,
// the highlighted deliverable, the open new-deliverable draft, opening items by id and deleting.
import { useCallback, useMemo, useState } from 'react';
import { visualizationLabels } from '../deliverables/labels';
import type { DeliverableRow } from '../deliverables/DeliverablesPane';
import type { DeliverableDraft } from '../deliverables/NewDeliverableDialog';
import { library } from '../library/library';
import type { LibraryItem, LibrarySnapshot } from '../library/schema';
import type { Pane } from '../layout/panes';
import type { Selection, Workspace } from '../canvas/views';

type Options = {
  snapshot: LibrarySnapshot | null;
  workspace: Workspace;
  setSelection: (selection: Selection | null | ((now: Selection | null) => Selection | null)) => void;
  showPane: (pane: Pane, keepFocus?: boolean) => void;
  openChat: (id: string) => void;
  openVisualization: (id: string, keepFocus?: boolean) => void;
};

export function useLibraryViews({ snapshot, workspace, setSelection, showPane, openChat, openVisualization }: Options) {
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const [draft, setDraft] = useState<(DeliverableDraft & { key: string }) | null>(null);
  const project = workspace.projectId;

  const projectItems = useMemo(
    () => (snapshot && project ? snapshot.items.filter((item) => item.project === project) : []),
    [snapshot, project],
  );
  const rows = useMemo(
    () =>
      projectItems.flatMap((item): DeliverableRow[] =>
        item.kind === 'deliverable'
          ? [
              {
                id: item.id,
                title: item.title,
                format: item.format,
                createdAt: item.createdAt,
                modifiedAt: item.modifiedAt,
              },
            ]
          : [],
      ),
    [projectItems],
  );
  const labels = useMemo(
    () => visualizationLabels(projectItems, snapshot?.paths ?? {}),
    [projectItems, snapshot?.paths],
  );

  const openItem = useCallback(
    (id: string) => {
      const country = Object.entries(workspace.countryItems).find(([, itemId]) => itemId === id)?.[0];
      if (country) {
        setSelection({ kind: 'country', code: country });
        showPane('item', true);
        return;
      }
      const item = library.snapshot?.items.find((candidate) => candidate.id === id);
      if (item?.kind === 'deliverable' && item.format === 'Visualization') {
        openVisualization(id, true);
        return;
      }
      if (item?.kind === 'chat') {
        openChat(id);
        showPane('chat');
        return;
      }
      if (item?.kind === 'deliverable') setHighlighted(id);
      setSelection({ kind: 'file', id });
      showPane('item', true);
    },
    [workspace.countryItems, setSelection, showPane, openChat, openVisualization],
  );

  const removeDeliverables = useCallback(
    async (ids: string[]) => {
      const shown = library.snapshot;
      if (!project || !shown) throw new Error('Open the project to delete deliverables.');
      await library.deleteDeliverables(project, ids, shown);
      if (library.snapshot?.root !== shown.root) return;
      setHighlighted((now) => (now !== null && ids.includes(now) ? null : now));
      setSelection((now) => (now?.kind === 'file' && ids.includes(now.id) ? null : now));
    },
    [project, setSelection],
  );

  const createDeliverable = useCallback(() => setDraft({ key: crypto.randomUUID(), project }), [project]);
  // A deliverable started elsewhere (a chat's reply) with its title, body and attachments filled in.
  const draftDeliverable = useCallback(
    (filled: DeliverableDraft) => setDraft({ ...filled, key: crypto.randomUUID() }),
    [],
  );

  const created = useCallback(
    (item: LibraryItem) => {
      setDraft(null);
      setHighlighted(item.id);
      setSelection({ kind: 'file', id: item.id });
      showPane('item', true);
    },
    [setSelection, showPane],
  );

  return {
    rows,
    labels,
    highlighted,
    highlight: setHighlighted,
    openItem,
    removeDeliverables,
    createDeliverable,
    draftDeliverable,
    draft,
    closeDraft: () => setDraft(null),
    created,
  };
}

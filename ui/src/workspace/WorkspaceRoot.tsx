// The one top-level view of the main window: what the person looks at (view, selection, open chat,
// pane arrangement), the app bar, the panes in their splits, the error bar and the footer.
import {
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
  type ReactElement,
} from 'react';
import { createPortal } from 'react-dom';
import { Maximize2, Minimize2 } from 'lucide-react';
import { desktopMode } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { library, useLibrarySnapshot } from '../library/library';
import { createPaneHosts } from '../layout/pane-hosts';
import { SplitView } from '../layout/SplitView';
import { storageKeys, writeLocal } from '../registers/storage-keys';
import { AppBar, type Stage } from './AppBar';
import { captureLine, countryCount } from './capture';
import { useDisplayPreferences } from './display-preferences';
import { Footer } from './Footer';
import { deliverableTarget } from '../deliverables/deliverable-drop';
import { useDeliverableDrop } from './use-deliverable-drop';
import { CaptureStatusStrip } from '../energy/controller/CaptureStatusStrip';
import { useSnapshotAge } from '../energy/controller/use-snapshot-age';
import { isBuiltInCapture } from '../energy/built-in';
import { useSnapshotController } from '../energy/controller/use-snapshot-controller';
import type { EnergyWorkspace } from '../energy/schema';
import { SnapshotSourcesDialog } from './SnapshotSourcesDialog';
import { SnapshotsCanvas, SnapshotsItemPreview, screenSelection } from '../snapshots/SnapshotPanes';
import type { SnapshotSelection } from '../snapshots/selection';
import { useArrivedValue, useNavigationCounter } from './use-navigation-counter';
import { useAsk } from './use-ask';
import { PaneFrame } from './PaneFrame';
import { TokenlessNotice } from './TokenlessNotice';
import { EnergyCanvas } from './EnergyCanvas';
import { parseSelectKey, selectKey, type BoardSelection } from '../board/selection';
import { contextDayOf } from '../inventory/context-day';
import { InfrastructureDatabase } from '../inventory/InfrastructureDatabase';
import { InfrastructureView } from '../inventory/InfrastructureView';
import { useInventory } from '../inventory/use-inventory';
import { SnapshotsTabs } from '../snapshots/SnapshotsTabs';
import { useRegion } from '../canvas/use-region';
import { AgentContent, agentEmptyTitle, CanvasContent, ItemPreviewContent } from './pane-contents';
import { AgentPane, type AgentPaneHandle } from '../agent/pane/AgentPane';
import type { WorkflowKey } from '../agent/workflows/workflows';
import { attachedCapture } from '../agent/pane/capture-title';
import { useVisualizationReady } from '../agent/pane/use-visualization-ready';
import { DeliverablesPane } from '../deliverables/DeliverablesPane';
import { ItemPreview } from '../deliverables/ItemPreview';
import { NewDeliverableDialog, type WorkbookConverter } from '../deliverables/NewDeliverableDialog';
import { convertOriginal } from '../readers/convert-original';
import { useLibraryViews } from './use-library-views';
import { VisualizationPane, type VisualizationHandle } from '../visualization/VisualizationPane';
import { useWorkspaceStart } from './use-workspace-start';
import { storedView, viewLabels } from '../canvas/views';
import { panes, type Pane } from '../layout/panes';
import { PinnedReaders } from './PinnedReaders';
import { usePinnablePreviews } from './use-pinnable-previews';
import { useSettingsDialog } from './use-settings-dialog';
import { useWorkspaceLayout } from './use-workspace-layout';
import { useWorkspaceShortcuts } from './use-workspace-shortcuts';
import { useWorkspaceWindows } from './use-workspace-windows';
import {
  clearsSelection,
  infrastructureTab as onInfrastructureTab,
  initialNavigation,
  perform,
  searchField,
  type NavigationAction,
} from './navigation';

// The settings dialog loads with its first opening.
const SettingsDialog = lazy(() =>
  import('../settings/SettingsDialog').then((module) => ({ default: module.SettingsDialog })),
);

// A sheet started from a source workbook takes the reader's conversion; the dialog sets its id and name.
const convertSourceWorkbook: WorkbookConverter = (file, format) => convertOriginal(file, format === 'CSV', 'workbook');

export function WorkspaceRoot() {
  const desktop = desktopMode;
  const [display, setDisplay] = useDisplayPreferences();
  const settings = useSettingsDialog();
  const { openSettings } = settings;
  const [navigation, dispatch] = useReducer(perform, undefined, () => initialNavigation(storedView()));
  const { view, snapshotsOpen, snapshotsTab, selection, search } = navigation;
  const [error, setError] = useState('');
  const [hosts] = useState(createPaneHosts);
  const searchRef = useRef<HTMLInputElement>(null);
  const { workspace, loading, libraryLoading, openChat, restoredChat, setOpenChat, startCapturedAt, replaceWorkspace } =
    useWorkspaceStart(setError);
  const infrastructureTab = onInfrastructureTab(navigation);
  const inventoryShown = infrastructureTab || (!snapshotsOpen && (view === 'map' || view === 'tree'));
  // What the start asks for goes first; the inventory waits for the library as well.
  const starting = loading || libraryLoading;
  const inventory = useInventory(inventoryShown ? 'now' : starting ? 'not yet' : 'when idle', workspace.projectId);
  const [sourcesOpen, setSourcesOpen] = useState(false);
  const visualization = useRef<VisualizationHandle>(null);
  const [visualizationEmpty, setVisualizationEmpty] = useState(true);
  // How many assets the Infrastructure Map's filters show, for the canvas heading; null while it shows all.
  const [shownAssets, setShownAssets] = useState<number | null>(null);
  const agent = useRef<AgentPaneHandle>(null);

  const hasPreview =
    selection !== null &&
    ['country', 'market', 'asset', 'file', 'day', 'days', 'snapshot', 'checked'].includes(selection.kind);
  const focusSearch = useCallback(() => searchRef.current?.focus(), []);
  const layout = useWorkspaceLayout({ desktop, hosts, setError, hasPreview, view, snapshotsOpen, focusSearch });
  const { windows, preferences, singlePane, expandedCanvas, setExpanded, shown, shownPanes, showPane, leavePreview } =
    layout;
  const { layoutsMenu, paneViews, readers } = useWorkspaceWindows({
    windows,
    shown,
    shownPanes,
    desktop,
    setError,
    move: layout.move,
  });

  const setSelection = useCallback(
    (selection: Extract<NavigationAction, { kind: 'select' }>['selection']) => dispatch({ kind: 'select', selection }),
    [],
  );
  const clearSelection = useCallback(() => {
    dispatch({ kind: 'clearSelection' });
    leavePreview();
  }, [leavePreview]);
  // Putting the selection away also leaves the Item Preview in the one-pane mode.
  // Opening the snapshots screen asks for its list at once, before the screen's own render.
  const navigate = (action: NavigationAction) => {
    if (clearsSelection(navigation, action)) leavePreview();
    if (!navigation.snapshotsOpen && perform(navigation, action).snapshotsOpen) snapshots.screenChosen();
    dispatch(action);
  };

  const [region, setRegion] = useRegion(clearSelection);
  const selectAsset = useCallback(
    (id: string) => {
      setSelection({ kind: 'asset', id });
      showPane('item', true);
    },
    [showPane, setSelection],
  );
  // "Browse {source}" opens the map searching for that edition.
  const browseInfrastructure = (text: string) => {
    navigate({ kind: 'browseInfrastructure', text });
    writeLocal(storageKeys.layout, 'map');
    showPane('canvas');
  };
  // The footer's review link: the infrastructure tab of the snapshots screen, its search cleared.
  const reviewChanges = () => {
    navigate({ kind: 'reviewChanges' });
    setExpanded(false);
    showPane('canvas');
  };
  const chooseStage = (stage: Stage) => {
    navigate({ kind: 'chooseStage', stage });
    if (stage !== 'snapshots') writeLocal(storageKeys.layout, stage);
    setExpanded(false);
    showPane('canvas');
  };

  const librarySnapshot = useLibrarySnapshot();
  const changedRoot = useArrivedValue(librarySnapshot?.root);
  const openVisualization = useCallback(
    (id: string, keepFocus = false) => {
      visualization.current?.open(id);
      showPane('visualization', keepFocus);
    },
    [showPane],
  );
  // Late replies of the snapshot controller are dropped once any of these changed.
  const navigationCount = useNavigationCounter([
    snapshotsOpen,
    snapshotsTab,
    view,
    selection,
    search.snapshots,
    layout.currentSinglePane,
    // The start reopens the last chat when the library arrives, which may be after the person acted.
    openChat === restoredChat ? '' : openChat,
    workspace.projectId,
    changedRoot,
    workspace.captureId,
  ]);
  const snapshots = useSnapshotController({
    visible: snapshotsOpen,
    projectId: workspace.projectId,
    activeId: workspace.captureId,
    navigation: navigationCount,
    onOpen: (opened: EnergyWorkspace) => {
      replaceWorkspace(opened);
      navigate({ kind: 'captureOpened' });
      showPane('canvas');
    },
    onLatest: (latest: EnergyWorkspace) => {
      replaceWorkspace(latest);
      navigate({ kind: 'latestCapture' });
    },
    onRevision: (id) => setSelection({ kind: 'snapshot', id }),
    onDelete: (ids) => dispatch({ kind: 'capturesDeleted', ids }),
  });
  const capturedAt = workspace.snapshot?.capturedAt;
  const ageNow = useSnapshotAge(capturedAt);
  const { autoRefresh } = snapshots;
  // A stale capture from the start-up load gets one automatic refresh in the page's life.
  useEffect(() => {
    if (!starting && startCapturedAt && capturedAt === startCapturedAt) autoRefresh(startCapturedAt);
  }, [ageNow, starting, startCapturedAt, capturedAt, autoRefresh]);
  const getLatest = () => void snapshots.act({ kind: 'latest' });
  // Choosing something else puts away what the last capture reported (the controller keeps it while busy).
  const { clearFeedback } = snapshots;
  const firstSelection = useRef(true);
  const keepFeedback = useRef(false);
  useEffect(() => {
    if (firstSelection.current) firstSelection.current = false;
    else if (keepFeedback.current) keepFeedback.current = false;
    else clearFeedback();
  }, [selection, clearFeedback]);
  // The snapshots screen's own choices may keep what the last capture reported on show.
  // A capture the person picks from the list is shown in the Item Preview, as an asset or board cell is; the
  // screen's own reselections (keep) leave the panes as they are.
  const selectSnapshot = (next: SnapshotSelection | null, keep?: boolean) => {
    keepFeedback.current = Boolean(keep);
    setSelection(next);
    if (next?.kind === 'snapshot' && !keep) showPane('item', true);
  };

  const libraryViews = useLibraryViews({
    snapshot: librarySnapshot,
    workspace,
    setSelection,
    showPane,
    openChat: setOpenChat,
    openVisualization,
  });

  // A board cell of the open capture: selected as {market, capture time, cell}, previewed beside the canvas.
  const boardSelection: BoardSelection | null =
    selection?.kind === 'market' && selection.capturedAt === workspace.snapshot?.capturedAt
      ? parseSelectKey(selection.item)
      : null;
  const selectBoard = useCallback(
    (next: BoardSelection) => {
      if (!workspace.snapshot) return;
      setSelection({ kind: 'market', capturedAt: workspace.snapshot.capturedAt, item: selectKey(next) });
      showPane('item', true);
    },
    [workspace.snapshot, showPane, setSelection],
  );
  const startWorkflow = (key: WorkflowKey) => {
    agent.current?.startWorkflow(key, []);
    showPane('chat');
  };
  const { askAbout, askAboutSomething } = useAsk({
    projectId: workspace.projectId,
    agent,
    setOpenChat,
    showPane,
    setError,
  });
  // "Ask" in a preview of the open capture.
  const askAboutCapture = (prompt: string) =>
    workspace.captureId ? () => askAboutSomething(workspace.captureId, prompt) : undefined;
  const previews = usePinnablePreviews({
    desktop,
    pin: readers.pin,
    askAboutCapture,
    inventory,
    openCountry: (code) => {
      setSelection({ kind: 'country', code });
      showPane('item', true);
    },
  });

  // A deliverable dropped on a pane opens in the pane that shows its kind, which takes the place of
  // the pane it was dropped on.
  const dropDeliverable = (id: string, onto: Pane) => {
    const target = deliverableTarget(
      librarySnapshot?.items.find((item) => item.id === id),
      onto,
      windows.busy,
    );
    if (!target) return;
    if (target === 'item') {
      libraryViews.highlight(id);
      setSelection({ kind: 'file', id });
    } else {
      visualization.current?.open(id);
    }
    layout.takePlace(target, onto);
  };
  const dropViews = useMemo(() => [window, ...paneViews], [paneViews]);
  useDeliverableDrop({ views: dropViews, busy: windows.busy, onDrop: dropDeliverable });

  useWorkspaceShortcuts({
    desktop,
    openSettings,
    focusSearch,
    revealCanvas: layout.revealCanvas,
    leaveExpanded: expandedCanvas ? () => setExpanded(false) : null,
    paneViews,
    setError,
  });

  const projectOpen = workspace.projectId !== '';
  const builtIn = isBuiltInCapture(workspace.captureId);
  const line = captureLine(workspace.snapshot, builtIn ? 'built-in' : 'saved');

  // A selected library item that is not a chat shows in the Item Preview.
  const selectedItem =
    selection?.kind === 'file' ? librarySnapshot?.items.find((item) => item.id === selection.id) : undefined;
  const filePreview =
    selectedItem && selectedItem.kind !== 'chat' && librarySnapshot ? (
      <ItemPreview
        item={selectedItem}
        revision={librarySnapshot.revisions[selectedItem.id] ?? null}
        path={librarySnapshot.paths[selectedItem.id]}
        issue={librarySnapshot.issues[selectedItem.id]}
        pinned={false}
        onPin={desktop ? () => void readers.pin(selectedItem.id, selectedItem.title) : undefined}
      />
    ) : null;

  // A day or capture chosen on the snapshots screen shows in the Item Preview.
  const snapshotPreview = screenSelection(selection) ? (
    <SnapshotsItemPreview
      controls={snapshots}
      desktop={desktop}
      activeId={workspace.captureId}
      selection={selection}
      onSelect={selectSnapshot}
      activeReadings={workspace.snapshot?.supplementalReadings ?? []}
      canOpenDuringCapture={false}
    />
  ) : null;

  // A workflow started without dropped items attaches the chosen snapshot, else the chosen country's
  // item, else the open capture.
  const workflowAttachments = () => {
    if (selection?.kind === 'snapshot') return [selection.id];
    const country = selection?.kind === 'country' ? workspace.countryItems[selection.code] : undefined;
    if (country) return [country];
    return workspace.captureId ? [workspace.captureId] : [];
  };
  useVisualizationReady(openChat, librarySnapshot, workspace.projectId, openVisualization);

  // "Ask agent" of the visualization pane: the file, else the open capture, into a new chat's draft.
  const askAboutVisualization = (fileId: string | null): string => {
    const id = fileId ?? workspace.captureId;
    const text = fileId
      ? 'Use the attached D3 visualization as the starting point. Create a new version that '
      : workspace.captureId
        ? 'Create a D3 visualization from this snapshot that '
        : 'Create a D3 visualization that ';
    return askAbout(id, text);
  };

  // An asset selection comes first in the Item Preview.
  const selectedAsset = selection?.kind === 'asset' ? inventory.byId.get(selection.id) : undefined;
  const contextDay = contextDayOf(workspace.snapshot);
  const assetPreview = selectedAsset ? previews.assetPreview(selectedAsset, contextDay, false) : null;

  const countryPreview =
    selection?.kind === 'country' && workspace.snapshot
      ? previews.countryPreview(workspace.snapshot, selection.code, selection.metric ?? null, false)
      : null;
  const selectCountry = useCallback(
    (code: string, metric?: string) => {
      setSelection({ kind: 'country', code, ...(metric ? { metric } : {}) });
      showPane('item', true);
    },
    [showPane, setSelection],
  );

  const itemPreview =
    assetPreview ??
    countryPreview ??
    snapshotPreview ??
    filePreview ??
    (boardSelection && workspace.snapshot ? previews.boardPreview(workspace.snapshot, boardSelection, false) : null);
  // Panes with nothing to show give their room to the others.
  const emptyPanes = panes.filter(
    (pane) =>
      (pane === 'item' && !itemPreview) ||
      (pane === 'deliverables' && libraryViews.rows.length === 0) ||
      (pane === 'visualization' && visualizationEmpty),
  );
  const contents: Record<Pane, ReactElement> = {
    canvas: snapshotsOpen ? (
      <div className="ev-canvas">
        <SnapshotsTabs tab={snapshotsTab} choose={(tab) => navigate({ kind: 'chooseTab', tab })}>
          {infrastructureTab ? (
            <InfrastructureDatabase
              inventory={inventory}
              query={search.infrastructure}
              start={projectOpen ? () => startWorkflow('infrastructure') : undefined}
              browse={browseInfrastructure}
            />
          ) : (
            <SnapshotsCanvas
              controls={snapshots}
              desktop={desktop}
              activeId={workspace.captureId}
              selection={selection}
              onSelect={selectSnapshot}
              query={search.snapshots}
            />
          )}
        </SnapshotsTabs>
      </div>
    ) : (
      <CanvasContent heading={viewLabels[view]} loading={loading} onClearSelection={clearSelection}>
        {workspace.snapshot ? (
          <EnergyCanvas
            view={view}
            snapshot={workspace.snapshot}
            assets={inventory.loaded ? inventory.assets : null}
            infrastructure={
              <InfrastructureView
                inventory={inventory}
                query={search.canvas}
                selectedId={selection?.kind === 'asset' ? selection.id : null}
                selectAsset={selectAsset}
                clearSelection={clearSelection}
                onShown={setShownAssets}
              />
            }
            shownAssets={shownAssets}
            region={region}
            setRegion={setRegion}
            showSnapshots={() => chooseStage('snapshots')}
            picks={{
              selected: selection?.kind === 'country' ? selection.code : null,
              focusedMetricKey: selection?.kind === 'country' ? (selection.metric ?? null) : null,
              select: selectCountry,
              assetId: selection?.kind === 'asset' ? selection.id : null,
              selectAsset,
              clearSelection,
              inventory,
            }}
            board={{
              selection: boardSelection,
              select: selectBoard,
              query: search.canvas,
              changeBoardDay: desktop
                ? (day) => void snapshots.act({ kind: 'boardDay', ...(day ? { date: day } : {}) })
                : null,
              dayBusy: snapshots.pending,
              dayError: snapshots.capture ? '' : snapshots.error,
              stored: snapshots.entries,
              listing: snapshots.listing,
              loadStored: snapshots.reload,
            }}
          />
        ) : null}
      </CanvasContent>
    ),
    item: <ItemPreviewContent backLabel={layout.backLabel} onBack={layout.back} preview={itemPreview} />,
    chat:
      desktop && projectOpen ? (
        <AgentPane
          ref={agent}
          project={workspace.projectId}
          snapshot={librarySnapshot}
          openChat={openChat}
          setOpenChat={setOpenChat}
          capture={attachedCapture(workspace.captureId, workspace.snapshot)}
          desktop={desktop}
          docked={!windows.away.chat}
          onOpen={libraryViews.openItem}
          onSaveReply={libraryViews.draftDeliverable}
          defaultAttachments={workflowAttachments}
        />
      ) : (
        <AgentContent desktop={desktop} loading={loading} captureLine={line} />
      ),
    deliverables: (
      <DeliverablesPane
        rows={libraryViews.rows}
        labels={libraryViews.labels}
        currentId={libraryViews.highlighted}
        project={librarySnapshot?.projects.find((project) => project.id === workspace.projectId)}
        loaded={!libraryLoading}
        open={libraryViews.openItem}
        create={projectOpen ? libraryViews.createDeliverable : undefined}
        remove={projectOpen ? libraryViews.removeDeliverables : undefined}
      />
    ),
    visualization: (
      <VisualizationPane
        ref={visualization}
        snapshot={librarySnapshot}
        projectId={workspace.projectId}
        labels={libraryViews.labels}
        onSaved={(id) => libraryViews.highlight(id)}
        boardDay={workspace.snapshot?.marketBoard?.day ?? null}
        onAsk={desktop && projectOpen ? askAboutVisualization : undefined}
        onEmpty={setVisualizationEmpty}
      />
    ),
  };

  // The controller's own error joins the bar only on the snapshots screen, where no strip or preview shows it.
  const snapshotSelected = selection !== null && ['snapshot', 'day', 'days', 'checked'].includes(selection.kind);
  const controllerError =
    snapshotsOpen && !infrastructureTab && !snapshots.capture && !snapshots.pending && !snapshotSelected
      ? snapshots.error
      : '';
  const shownErrors = [error, controllerError].filter(Boolean).join('\n');

  // The Map Grid can take the whole window; Escape or the same button restores the panes.
  const expandAction =
    view === 'grid' && !snapshotsOpen && !singlePane ? (
      <button
        type="button"
        className="bar-icon"
        aria-label={expandedCanvas ? 'Restore panes' : 'Expand Data Canvas'}
        title={expandedCanvas ? 'Restore panes (Esc)' : 'Expand Data Canvas'}
        aria-pressed={expandedCanvas}
        onClick={() => setExpanded(!expandedCanvas)}
      >
        {expandedCanvas ? <Minimize2 size={13} aria-hidden="true" /> : <Maximize2 size={13} aria-hidden="true" />}
      </button>
    ) : null;

  return (
    <div className="app-shell" data-single-pane={singlePane ? 'true' : undefined}>
      <AppBar
        stage={snapshotsOpen ? 'snapshots' : view}
        searchLabel={
          infrastructureTab
            ? 'Search Infrastructure sources and changes'
            : snapshotsOpen
              ? 'Search Market Data snapshots'
              : `Search ${viewLabels[view]}`
        }
        search={search[searchField(navigation)]}
        searchRef={searchRef}
        projectOpen={projectOpen}
        showLayouts={!singlePane}
        arrangement={layout.arrangement}
        customTree={preferences.snapshot.tree !== undefined}
        onSearch={(text) => dispatch({ kind: 'search', text })}
        onSearchFocus={() => showPane('canvas', true)}
        onStage={chooseStage}
        desktop={desktop}
        loading={loading}
        busy={snapshots.pending}
        capturedAt={capturedAt}
        builtIn={builtIn}
        ageNow={ageNow}
        onLatest={getLatest}
        onSnapshotSources={() => setSourcesOpen(true)}
        onBrowseDeliverables={() => showPane('deliverables')}
        onShowProjectFolder={() =>
          library.showProjectFolder(workspace.projectId).catch((failure) => setError(errorText(failure)))
        }
        onArrange={layout.chooseArrangement}
        onMove={layout.move}
        {...layoutsMenu}
        onStartChat={() => {
          agent.current?.startChat();
          showPane('chat');
        }}
        onCreateDeliverable={() => startWorkflow('deliverable')}
      />
      {desktop ? null : <TokenlessNotice />}
      {shownErrors ? (
        <div className="workspace-error" role="alert">
          <span className="workspace-error-text">{shownErrors}</span>
          <button
            type="button"
            className="bar-button"
            onClick={() => {
              setError('');
              snapshots.clearFeedback();
            }}
          >
            Dismiss error
          </button>
        </div>
      ) : null}
      <CaptureStatusStrip
        state={snapshots}
        onView={snapshotsOpen ? undefined : () => chooseStage('snapshots')}
        onRetry={getLatest}
        onDismiss={snapshots.clearFeedback}
      />
      <main className="workspace-main">
        <SplitView
          tree={layout.tree}
          shown={layout.inMain}
          sizes={preferences.sizes}
          hosts={hosts}
          away={windows.away}
          onResize={preferences.resize}
          lastShown={layout.lastShown}
          empty={emptyPanes}
        />
      </main>
      <Footer
        listed={layout.listed}
        shown={shown}
        disabled={layout.disabled}
        onToggle={layout.toggle}
        buildLabel={projectOpen ? 'Local workspace' : desktop && loading ? 'Opening workspace' : 'Bundled snapshot'}
        countries={countryCount(workspace.snapshot)}
        captureLine={line}
        desktop={desktop}
        onSettings={openSettings}
        review={inventory.pendingCount ? { count: inventory.pendingCount, onReview: reviewChanges } : null}
        windows={
          windows.available && !singlePane
            ? {
                detached: windows.detached,
                busy: windows.busy,
                visibleCount: shownPanes.length,
                onBreak: windows.split,
                onCombine: windows.combine,
              }
            : null
        }
      />
      <PinnedReaders
        readers={readers.readers}
        close={(label) => void readers.close(label)}
        pinnedBoards={previews.pinnedBoards}
        pinnedCountries={previews.pinnedCountries}
        assetOf={(id) => inventory.byId.get(id)}
        librarySnapshot={librarySnapshot}
        boardPreview={previews.boardPreview}
        countryPreview={previews.countryPreview}
        assetPreview={previews.assetPreview}
        onBack={layout.back}
      />
      {libraryViews.draft && librarySnapshot ? (
        <NewDeliverableDialog
          key={libraryViews.draft.key}
          draft={libraryViews.draft}
          projects={librarySnapshot.projects.filter((project) => project.id === workspace.projectId)}
          directories={librarySnapshot.directories}
          onClose={libraryViews.closeDraft}
          onCreated={libraryViews.created}
          convertWorkbook={convertSourceWorkbook}
        />
      ) : null}
      <SnapshotSourcesDialog
        open={sourcesOpen}
        snapshot={workspace.snapshot}
        captureLine={line}
        onOpenChange={setSourcesOpen}
      />
      {settings.used ? (
        <Suspense fallback={null}>
          <SettingsDialog
            open={settings.open}
            onOpenChange={settings.setOpen}
            section={settings.section}
            onSection={settings.setSection}
            projectId={workspace.projectId || null}
            upperCaseLabels={display.labels}
            onUpperCaseLabels={(labels) => setDisplay((now) => ({ ...now, labels }))}
          />
        </Suspense>
      ) : null}
      {panes.map((pane) =>
        createPortal(
          <PaneFrame
            pane={pane}
            closeDisabled={layout.closeDisabled(pane)}
            onClose={() => layout.close(pane)}
            actions={pane === 'canvas' ? expandAction : null}
            headerTitle={pane === 'chat' && !(desktop && projectOpen) ? agentEmptyTitle : undefined}
          >
            {contents[pane]}
          </PaneFrame>,
          hosts[pane],
          pane,
        ),
      )}
    </div>
  );
}

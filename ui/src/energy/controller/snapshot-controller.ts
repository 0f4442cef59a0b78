// The page's one owner of the saved-capture list and of every capture the person starts. A plain state
// machine: the clock, the command bridge and the library reload come in from outside, so it runs the
// same under tests and in the page; the React hook only feeds it inputs and reads its state.
import { errorText } from '../../lib/errors';
import { parseSnapshotEntry, parseSnapshotList, type SnapshotEntry } from '../catalogue-rows';
import { dayCoverage, sourceCoverageByDay } from '../day-coverage';
import { formatDay } from '../formats';
import { parseReportingDay, utcToday } from '../reporting-day';
import { isBuiltInCapture } from '../built-in';
import type { EnergyWorkspace } from '../schema';
import {
  checkCaptureWorkspace,
  checkStoredCaptures,
  rowUnreadableReason,
  unreadableCaptures,
  withUnreadable,
} from '../unreadable-captures';
import { sourceName } from '../vocabulary';
import {
  dayLabel,
  failureCauses,
  isNoReadings,
  isPartial,
  isStale,
  latestFailure,
  noReadingsText,
  plural,
  seriesText,
} from './capture-texts';
import {
  idleState,
  type CaptureKey,
  type ControllerState,
  type PendingCapture,
  type SnapshotAction,
} from './snapshot-actions';

export type ControllerDeps = {
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  reloadLibrary: () => Promise<void>;
  now: () => number;
  desktop: boolean;
  builtIn: () => EnergyWorkspace | null;
  // The list the page's start asked for, taken once when the project opens (null: none).
  startList: () => Promise<unknown> | null;
};

export type ControllerInputs = {
  visible: boolean;
  projectId: string;
  activeId: string;
  navigation: number;
  onOpen: (workspace: EnergyWorkspace) => void;
  onLatest: (workspace: EnergyWorkspace) => void;
  onRevision: (id: string) => void;
  onDelete: (ids: string[]) => void;
};

const noInputs: ControllerInputs = {
  visible: false,
  projectId: '',
  activeId: '',
  navigation: 0,
  onOpen: () => {},
  onLatest: () => {},
  onRevision: () => {},
  onDelete: () => {},
};

// A failure the controller raises itself: shown as its sentence, without the "Error: " of page faults.
class Refusal extends Error {}

function failureText(failure: unknown): string {
  return failure instanceof Refusal ? failure.message : errorText(failure);
}

// The start's list, arrived before the screen first shows, stands for a showing this soon after it:
// asking again would send and read the same megabytes while the page is still starting.
const startListStandsMs = 5_000;

function distinct<T>(values: readonly T[]): T[] {
  return [...new Set(values)];
}

export class SnapshotController {
  private current: ControllerState = idleState;
  private readonly listeners = new Set<() => void>();
  private inputs: ControllerInputs = noInputs;
  private listGeneration = 0;
  private openGeneration = 0;
  private busy = false;
  private severalDays = false;
  private autoRequested = false;
  // The list was asked for when the screen was chosen, ahead of the render that shows it.
  private listedAhead = false;
  // The start's list is on its way: a screen shown meanwhile waits for it rather than asking again.
  private startListing = false;
  // When the start's list arrived, until the screen first shows (null: it has shown, or no list came).
  private startListedAt: number | null = null;
  private readonly table = new Map<CaptureKey, PendingCapture>();
  // Per action: when it started, whether it captures the latest feeds, the navigation it began under.
  private started = 0;
  private latestKind = false;
  private navigationAtStart = 0;
  // The last failed capture of the latest feeds, whose sentence names the open snapshot: it is said
  // again when another snapshot opens while it shows.
  private latestFailed: { automatic: boolean; cause: string; text: string } | null = null;

  constructor(private readonly deps: ControllerDeps) {
    // Only the desktop shell lists stored captures; elsewhere there are none to wait for.
    if (deps.desktop) this.current = { ...idleState, listing: 'loading' };
  }

  get state(): ControllerState {
    return this.current;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  setInputs(inputs: ControllerInputs): void {
    const shown = inputs.visible && !!inputs.projectId && !(this.inputs.visible && this.inputs.projectId);
    const opened = !!inputs.projectId && !this.inputs.projectId;
    const ahead = this.listedAhead || this.startListStands();
    if (inputs.visible) {
      this.listedAhead = false;
      this.startListedAt = null;
    }
    this.inputs = inputs;
    this.sayLatestFailureAgain();
    if (opened) this.takeStartList();
    if (shown && !ahead && !this.startListing) this.reloadShown();
  }

  private startListStands(): boolean {
    return this.startListedAt !== null && this.deps.now() - this.startListedAt < startListStandsMs;
  }

  private takeStartList(): void {
    const asked = this.deps.desktop ? this.deps.startList() : null;
    if (!asked) return;
    this.startListing = true;
    void this.listFrom(asked)
      .then(() => {
        if (!this.inputs.visible) this.startListedAt = this.deps.now();
      })
      .catch((failure) => this.update({ error: failureText(failure) }))
      .finally(() => {
        this.startListing = false;
      });
  }

  // The screen is about to show: its list leaves now rather than after the screen's first render and
  // layout, which take long in a large library.
  screenChosen(): void {
    if (this.inputs.visible || !this.inputs.projectId || this.listedAhead || this.startListing) return;
    if (this.startListStands()) return;
    this.listedAhead = true;
    this.reloadShown();
  }

  private reloadShown(): void {
    if (this.deps.desktop) void this.reload().catch((failure) => this.update({ error: failureText(failure) }));
  }

  private latestFailureText(automatic: boolean, cause: string): string {
    const text = latestFailure(automatic, cause, isBuiltInCapture(this.inputs.activeId));
    this.latestFailed = { automatic, cause, text };
    return text;
  }

  private sayLatestFailureAgain(): void {
    const failed = this.latestFailed;
    if (!failed || !this.current.error.includes(failed.text)) return;
    const said = failed.text;
    const text = this.latestFailureText(failed.automatic, failed.cause);
    if (text !== said) this.update({ error: this.current.error.replace(said, text) });
  }

  private update(change: Partial<ControllerState>): void {
    this.current = { ...this.current, ...change };
    for (const listener of this.listeners) listener();
  }

  private navigationKept(): boolean {
    return this.inputs.navigation === this.navigationAtStart;
  }

  // The app root's one automatic refresh of a stale capture per page life.
  autoRefresh(capturedAt: string | undefined): boolean {
    if (!capturedAt || !this.deps.desktop || this.autoRequested || this.busy) return false;
    if (!isStale(capturedAt, this.deps.now())) return false;
    this.autoRequested = true;
    void this.act({ kind: 'latest', automatic: true });
    return true;
  }

  async act(action: SnapshotAction): Promise<boolean> {
    if (!this.deps.desktop) {
      if (action.kind !== 'open' || action.id !== 'bundled') return false;
      const builtIn = this.deps.builtIn();
      if (builtIn) this.inputs.onOpen(builtIn);
      return builtIn !== null;
    }
    if (this.busy) {
      // Another capture may be opened while one is being fetched; nothing else runs beside an action.
      if (action.kind !== 'open' || this.table.size === 0) return false;
      try {
        await this.openCapture(action.id, this.inputs.navigation);
        return true;
      } catch (failure) {
        this.update({ error: failureText(failure) });
        return false;
      }
    }
    this.busy = true;
    this.navigationAtStart = this.inputs.navigation;
    this.started = this.deps.now();
    this.latestKind = action.kind === 'latest';
    this.update({ pending: true, capture: null, error: '', progress: '', notice: '' });
    try {
      return await this.run(action);
    } catch (failure) {
      this.update({
        error:
          action.kind === 'latest'
            ? this.latestFailureText(action.automatic === true, failureText(failure))
            : failureText(failure),
      });
      return false;
    } finally {
      this.busy = false;
      this.severalDays = false;
      this.table.clear();
      this.update({ series: '', progress: '', pending: false });
    }
  }

  private run(action: SnapshotAction): Promise<boolean> {
    switch (action.kind) {
      case 'latest':
        return this.latest(action.automatic === true);
      case 'boardDay':
        return action.date === undefined ? this.latestBoard() : this.boardDay(action.date);
      case 'open':
        return this.openCapture(action.id, this.navigationAtStart).then(() => true);
      case 'request':
        return this.requestDays([action.date], false);
      case 'requestSelected':
        return this.requestDays(action.dates, true);
      case 'refreshSelected':
        return this.refreshSelected(action.ids);
      case 'refreshSource':
        return this.refreshSource(action.date, action.source, action.id);
      case 'deleteSelected':
        return this.deleteSelected(action.ids, action.confirmed);
      case 'archive':
      case 'restore':
        return this.setArchived([action.id], action.kind === 'archive', false);
      case 'archiveSelected':
      case 'restoreSelected':
        return this.setArchived(action.ids, action.kind === 'archiveSelected', true);
    }
  }

  private register(key: CaptureKey, source: string): void {
    this.table.set(key, { source });
    this.update({ series: seriesText(this.table), capture: { started: this.started, latest: this.latestKind } });
  }

  private unregister(key: CaptureKey): void {
    this.table.delete(key);
    this.update({ series: seriesText(this.table) });
  }

  private async workspaceOf(command: string, args?: Record<string, unknown>): Promise<EnergyWorkspace> {
    return checkCaptureWorkspace(await this.deps.invoke(command, args), `The reply of ${command}`);
  }

  private capture(day: CaptureKey): Promise<EnergyWorkspace> {
    return day === null
      ? this.workspaceOf('refresh_energy_workspace')
      : this.workspaceOf('request_energy_day', { date: day });
  }

  private async freshList(asked = this.deps.invoke('list_energy_snapshots')): Promise<SnapshotEntry[]> {
    return parseSnapshotList('list_energy_snapshots', await asked);
  }

  // Failures of the reloads after an action join the error; the action itself stands.
  private async reloadAfter(list: boolean, libraryToo: boolean): Promise<void> {
    const failures: string[] = [];
    if (list)
      await this.reload().catch((failure) => failures.push(`Snapshot list could not reload. ${failureText(failure)}`));
    if (libraryToo)
      await this.deps
        .reloadLibrary()
        .catch((failure) => failures.push(`Folder library could not reload. ${failureText(failure)}`));
    if (failures.length) this.update({ error: [this.current.error, ...failures].filter(Boolean).join('\n') });
  }

  reload(): Promise<void> {
    return this.listFrom(this.deps.invoke('list_energy_snapshots'));
  }

  private async listFrom(asked: Promise<unknown>): Promise<void> {
    const generation = ++this.listGeneration;
    const entries = await this.freshList(asked).catch((failure: unknown) => {
      if (this.current.listing === 'loading') this.update({ listing: 'failed' });
      throw failure;
    });
    if (generation === this.listGeneration) this.listed(entries);
  }

  // A new list; its captures are checked in the background, as opening them would check them.
  private listed(entries: SnapshotEntry[]): void {
    this.update({ entries, listing: 'listed' });
    const ids = entries.filter((row) => !row.bundled).map((row) => row.id);
    void checkStoredCaptures(this.deps.invoke, this.inputs.projectId, ids);
  }

  private applyList(entries: SnapshotEntry[], generation: number): Promise<void> {
    if (generation === this.listGeneration) {
      this.listGeneration++;
      this.listed(entries);
      return Promise.resolve();
    }
    return this.reload();
  }

  private async openCapture(id: string, navigation: number): Promise<void> {
    const generation = ++this.openGeneration;
    const workspace = await this.workspaceOf('open_energy_snapshot', { id });
    await this.reloadAfter(false, true);
    if (generation === this.openGeneration && navigation === this.inputs.navigation) this.inputs.onOpen(workspace);
  }

  private async latest(automatic: boolean): Promise<boolean> {
    this.register(null, 'all');
    this.update({
      progress: automatic
        ? 'The open snapshot is over 5 hours old. Requesting the latest data'
        : 'Requesting the latest data',
    });
    const workspace = await this.workspaceOf('refresh_energy_workspace');
    await this.reloadAfter(false, true);
    const kept = this.navigationKept();
    if (kept) this.inputs.onLatest(workspace);
    // A partial snapshot leads with why its sources failed.
    const saved = isPartial(workspace.snapshot)
      ? [
          ...failureCauses(workspace.snapshot.feedResults ?? []),
          'Saved a partial snapshot. Open Snapshots for the source results.',
        ].join(' ')
      : 'Saved the latest snapshot.';
    this.update({ notice: kept ? saved : `${saved} Open it from Snapshots.` });
    await this.reloadAfter(true, false);
    return true;
  }

  // Whether the opened capture is shown: a newer open or a navigation since leaves it unshown.
  private showOpened(workspace: EnergyWorkspace, generation: number): boolean {
    const shown = generation === this.openGeneration && this.navigationKept();
    if (shown) this.inputs.onOpen(workspace);
    return shown;
  }

  private async boardDay(date: string): Promise<boolean> {
    const generation = ++this.openGeneration;
    const live = withUnreadable(await this.freshList(), unreadableCaptures()).filter((row) => !row.archived);
    const saved = live.find((row) => row.boardDay === date && rowUnreadableReason(row) === null);
    if (saved) {
      const workspace = await this.workspaceOf('open_energy_snapshot', { id: saved.id });
      await this.reloadAfter(false, true);
      this.showOpened(workspace, generation);
      return true;
    }
    // A day whose saved captures cannot be read is asked for again, and the person is told why.
    const damaged = live.some(
      (row) => (row.requestedDate === date || row.boardDay === date) && rowUnreadableReason(row) !== null,
    );
    const why = damaged ? `The snapshot saved for ${formatDay(date)} cannot be read.` : '';
    this.register(date, 'all');
    this.update({ progress: [why, `Requesting board · ${formatDay(date)}`].filter(Boolean).join(' ') });
    const workspace = await this.workspaceOf('request_energy_day', { date }).catch(async (failure: unknown) => {
      const text = failureText(failure);
      const refused = isNoReadings(text) ? await this.noReadings(text) : text;
      throw why || isNoReadings(text) ? new Refusal([why, refused].filter(Boolean).join(' ')) : failure;
    });
    await this.reloadAfter(false, true);
    this.update({
      notice: [why, `Saved a${isPartial(workspace.snapshot) ? ' partial' : ''} snapshot for ${formatDay(date)}.`]
        .filter(Boolean)
        .join(' '),
    });
    this.showOpened(workspace, generation);
    return true;
  }

  private async latestBoard(): Promise<boolean> {
    const generation = ++this.openGeneration;
    this.register(null, 'all');
    this.update({ progress: 'Requesting latest board' });
    let workspace: EnergyWorkspace;
    let fellBack = false;
    try {
      workspace = await this.workspaceOf('refresh_energy_workspace');
      this.update({ notice: 'Saved the latest board.' });
    } catch (failure) {
      const boards = (await this.freshList().catch(() => [])).filter((row) => !row.archived && row.boardDay);
      if (boards.length === 0) throw failure;
      const newest = boards.reduce((best, row) => ((row.boardDay ?? '') > (best.boardDay ?? '') ? row : best));
      workspace = await this.workspaceOf('open_energy_snapshot', { id: newest.id });
      fellBack = true;
    }
    await this.reloadAfter(false, true);
    this.showOpened(workspace, generation);
    if (fellBack) this.update({ error: 'Latest refresh unavailable. The latest saved board is available.' });
    return true;
  }

  // A day stored without readings, said with the causes its stored capture gives.
  private async noReadings(text: string): Promise<string> {
    const rows = await this.freshList().catch(() => this.current.entries);
    return noReadingsText(text, rows);
  }

  // The selected captures, checked against the list as the back end holds it now.
  private async resolveIds(ids: readonly string[]): Promise<SnapshotEntry[]> {
    const wanted = distinct(ids);
    if (wanted.length === 0) throw new Refusal('Select at least one snapshot.');
    const rows = await this.freshList();
    return wanted.map((id) => {
      const row = rows.find((candidate) => candidate.id === id);
      if (!row) throw new Refusal('A selected snapshot is unavailable. Check the list again.');
      return row;
    });
  }

  private async refreshSelected(ids: readonly string[]): Promise<boolean> {
    const rows = await this.resolveIds(ids);
    return this.requestDays(
      rows.map((row) => row.requestedDate ?? row.boardDay ?? null),
      false,
    );
  }

  private async requestDays(requested: readonly CaptureKey[], skipLoaded: boolean): Promise<boolean> {
    if (requested.length === 0) throw new Refusal('Select at least one reporting day.');
    const today = utcToday(this.deps.now());
    const days = distinct(requested);
    if (days.some((day) => day !== null && (parseReportingDay(day) !== day || day > today))) {
      throw new Refusal('Choose a valid UTC reporting day through today.');
    }
    let plan = days;
    let reused = 0;
    if (skipLoaded) {
      // A capture the page cannot read covers no day, as the calendars mark it.
      const readable = withUnreadable(this.current.entries, unreadableCaptures());
      const coverage = sourceCoverageByDay(readable.filter((row) => !row.archived));
      plan = days.filter((day) => day === null || dayCoverage(coverage.get(day)) === 'none');
      reused = days.length - plan.length;
    }
    this.severalDays = plan.length > 1;
    const running = new Set<string>();
    const partial = new Set<CaptureKey>();
    const failures = new Map<CaptureKey, string>();
    let saved = 0;
    let finished = 0;
    const showProgress = () => {
      const count = plan.length > 1 ? ` · ${finished} of ${plan.length} finished` : '';
      this.update({ progress: `Requesting ${[...running].join(', ')}${count}` });
    };
    const queue = plan[Symbol.iterator]();
    const worker = async () => {
      for (let next = queue.next(); !next.done; next = queue.next()) {
        const day = next.value;
        const label = dayLabel(day);
        running.add(label);
        showProgress();
        this.register(day, 'all');
        try {
          const workspace = await this.capture(day);
          saved++;
          if (isPartial(workspace.snapshot)) partial.add(day);
        } catch (failure) {
          const text = failureText(failure);
          failures.set(day, isNoReadings(text) ? await this.noReadings(text) : `${label} · ${text}`);
        } finally {
          this.unregister(day);
          running.delete(label);
          finished++;
          if (running.size > 0) showProgress();
        }
      }
    };
    await Promise.all([worker(), worker()]);
    const notice: string[] = [];
    if (saved > 0) notice.push(`Saved ${saved} ${plural(saved, 'snapshot', 'snapshots')}.`);
    const partialDays = plan.filter((day) => partial.has(day));
    if (partialDays.length) notice.push(`Partial source coverage · ${partialDays.map(dayLabel).join(', ')}.`);
    if (reused > 0) notice.push(`Reused saved readings for ${reused} ${plural(reused, 'day', 'days')}.`);
    if (failures.size > 0)
      notice.push(`${failures.size} ${plural(failures.size, 'request needs', 'requests need')} attention.`);
    const errors = plan.filter((day) => failures.has(day)).map((day) => failures.get(day));
    this.update({ notice: notice.join(' '), error: errors.join('\n') });
    await this.reloadAfter(true, plan.length > 0);
    return failures.size === 0;
  }

  private async refreshSource(date: string, source: string, id: string | undefined): Promise<boolean> {
    const name = sourceName(source);
    this.register(date, source);
    this.update({ progress: `Refreshing ${name} · ${formatDay(date)}` });
    const row = parseSnapshotEntry(
      'refresh_energy_source',
      await this.deps.invoke('refresh_energy_source', { date, source, id: id ?? null }),
    );
    this.listGeneration++;
    this.update({ entries: [row, ...this.current.entries.filter((entry) => entry.id !== row.id)] });
    if (this.navigationKept()) this.inputs.onRevision(row.id);
    const feed = row.feeds.find((candidate) => candidate.key === source);
    const coverage = feed ? (feed.reportedCoverage ?? feed.status) : 'none';
    const empty = !feed || ['error', 'noData', 'otherDay', 'sample'].includes(feed.outcome) || coverage === 'none';
    if (empty) {
      this.update({
        notice: 'Saved a new snapshot with the source result.',
        error: feed?.detail || `${name} supplied no readings for the requested day.`,
      });
    } else {
      this.update({
        notice:
          coverage === 'partial'
            ? `Saved a new snapshot. ${name} reported partial coverage.`
            : `Saved a new snapshot with updated ${name} readings.`,
      });
    }
    await this.reloadAfter(true, true);
    return !empty;
  }

  private async deleteSelected(ids: readonly string[], confirmed: boolean): Promise<boolean> {
    if (!confirmed) throw new Refusal('Confirm deletion of the selected snapshots.');
    const wanted = distinct(ids);
    const activeId = this.inputs.activeId;
    const refuse = (rows: readonly { id: string; bundled?: boolean }[]) => {
      if (activeId && rows.some((row) => row.id === activeId))
        throw new Refusal('Open another snapshot before deleting the one in use.');
      if (rows.some((row) => row.bundled)) throw new Refusal('Ampora keeps the bundled snapshot for offline startup.');
    };
    // The open and the bundled capture are refused before anything is sent.
    refuse(wanted.map((id) => this.current.entries.find((row) => row.id === id) ?? { id }));
    const rows = await this.resolveIds(wanted);
    refuse(rows);
    const generation = this.listGeneration;
    const reply = await this.deps.invoke('delete_energy_snapshots', { ids: wanted, activeId });
    if (generation === this.listGeneration) {
      await this.applyList(parseSnapshotList('delete_energy_snapshots', reply), generation);
    } else {
      const gone = new Set(wanted);
      this.update({ entries: this.current.entries.filter((row) => !gone.has(row.id)) });
      await this.reload();
    }
    this.inputs.onDelete(wanted);
    this.update({ notice: `Deleted ${wanted.length} ${plural(wanted.length, 'snapshot', 'snapshots')}.` });
    await this.reloadAfter(false, true);
    return true;
  }

  private async setArchived(ids: readonly string[], archived: boolean, bulk: boolean): Promise<boolean> {
    const wanted = distinct(ids);
    const generation = this.listGeneration;
    const command = bulk ? 'set_energy_snapshots_archived' : 'set_energy_snapshot_archived';
    const reply = await this.deps.invoke(command, bulk ? { ids: wanted, archived } : { id: wanted[0], archived });
    await this.applyList(parseSnapshotList(command, reply), generation);
    this.update({
      notice: `${archived ? 'Archived' : 'Restored'} ${wanted.length} ${plural(wanted.length, 'snapshot', 'snapshots')}.`,
    });
    return true;
  }

  // "energy-snapshots-changed": open what the back end names, then catch up with the list.
  async snapshotsChanged(payload: unknown): Promise<void> {
    const openId = payload && typeof payload === 'object' ? (payload as Record<string, unknown>).openId : undefined;
    try {
      if (typeof openId === 'string' && openId) await this.openCapture(openId, this.inputs.navigation);
      if (this.inputs.visible && !this.severalDays) await this.reload();
    } catch (failure) {
      this.update({ error: failureText(failure) });
    }
  }

  // "energy-capture-progress": counts ENTSO-E series for a pending day; anything else is ignored.
  captureProgress(payload: unknown): void {
    if (!payload || typeof payload !== 'object') return;
    const { date, source, completed, total } = payload as Record<string, unknown>;
    if (typeof date !== 'string') return;
    const entry = this.table.get(date);
    if (!entry || entry.source !== source) return;
    if (!Number.isSafeInteger(completed) || !Number.isSafeInteger(total)) return;
    const done = completed as number;
    const all = total as number;
    if (all <= 0 || done < 0 || done > all) return;
    entry.progress = { completed: done, total: all };
    this.update({ series: seriesText(this.table) });
  }

  // A failure outside any action, such as an event subscription that could not be made.
  showError(text: string): void {
    this.update({ error: text });
  }

  clearFeedback(): void {
    if (!this.busy) this.update({ capture: null, error: '', notice: '' });
  }
}

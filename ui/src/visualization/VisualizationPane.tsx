// The Visualization pane: edit a D3 chart, run it in the sandbox, and save each version as a new
// deliverable.
import {
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type Ref,
} from 'react';
import { AlertDialog } from '@base-ui/react/alert-dialog';
import { desktopMode } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { library } from '../library/library';
import { folderProjectPrefix, newItemId, type LibraryItem, type LibrarySnapshot } from '../library/schema';
import type { VisualizationLabel } from '../deliverables/labels';
import { utcToday } from '../energy/reporting-day';
import { CitedReadings } from '../readings/CitedReadings';
import { useHourlyDay } from '../readings/use-hourly-day';
import { ChartPreview } from './ChartPreview';
import { emptyDraft, fileDraft, isDirty, saveTitle, versionSources, type Draft } from './drafts';

export type VisualizationHandle = { open: (id: string) => void };

type Props = {
  ref?: Ref<VisualizationHandle>;
  snapshot: LibrarySnapshot | null;
  projectId: string;
  labels: ReadonlyMap<string, VisualizationLabel>;
  onSaved: (id: string) => void;
  // The day of the open market board; charts then get its hourly readings, else today's.
  boardDay: string | null;
  // Offered by the app: adds the open file (or, without one, the open capture) to a new chat's
  // draft; answers a sentence to show when it could not.
  onAsk?: (fileId: string | null) => string;
  // Told whether the pane has nothing to show (no chart, code, file or message), so that it gives its room.
  onEmpty?: (empty: boolean) => void;
};

type DeliverableItem = Extract<LibraryItem, { kind: 'deliverable' }>;

type Question = { kind: 'open'; id: string; name: string } | { kind: 'new' };

const codePlaceholder = "root.append(Object.assign(document.createElement('p'), { textContent: 'My chart' }));";
const noDesktopProject = 'Open a desktop project to save a version.';
export function VisualizationPane({ ref, snapshot, projectId, labels, onSaved, boardDay, onAsk, onEmpty }: Props) {
  const hourly = useHourlyDay(boardDay ?? utcToday());
  const hourlyJson = useMemo(() => (hourly.data ? JSON.stringify(hourly.data) : null), [hourly.data]);
  const [draft, setDraft] = useState<Draft>(emptyDraft);
  const [fileId, setFileId] = useState<string | null>(null);
  const [issue, setIssue] = useState('');
  const [applied, setApplied] = useState<string | null>(null);
  const [run, setRun] = useState(0);
  const [editing, setEditing] = useState(false);
  const [carried, setCarried] = useState<string[] | null>(null);
  const [notice, setNotice] = useState('');
  const [saving, setSaving] = useState(false);
  const [question, setQuestion] = useState<Question | null>(null);
  const generation = useRef(0);
  const fileRoot = useRef<string | null>(null);

  const file = fileId
    ? (snapshot?.items.find((item): item is DeliverableItem => item.id === fileId && item.kind === 'deliverable') ??
      null)
    : null;
  const dirty = isDirty(draft, file);
  const canSave = desktopMode && projectId.startsWith(folderProjectPrefix);

  const load = useCallback(
    (next: DeliverableItem | null) => {
      generation.current += 1;
      fileRoot.current = snapshot?.root ?? null;
      setFileId(next?.id ?? null);
      setIssue(next ? (snapshot?.issues[next.id] ?? '') : '');
      setDraft(next ? fileDraft(next) : emptyDraft);
      setCarried(null);
      setNotice('');
      setApplied(next ? next.body : null);
      setRun((now) => now + 1);
      setEditing(false);
    },
    [snapshot],
  );

  const open = useCallback(
    (id: string) => {
      const item = snapshot?.items.find((candidate) => candidate.id === id);
      if (
        !snapshot ||
        item?.kind !== 'deliverable' ||
        item.format !== 'Visualization' ||
        item.project !== projectId ||
        !snapshot.paths[id]
      )
        return;
      if (dirty && id !== fileId) setQuestion({ kind: 'open', id, name: labels.get(id)?.label ?? item.title });
      else if (id !== fileId || !dirty) load(item);
    },
    [snapshot, projectId, dirty, fileId, labels, load],
  );
  useImperativeHandle(ref, () => ({ open }), [open]);

  // The open file was deleted elsewhere: a dirty draft stays with the file's sources, else the pane clears.
  const lastFile = useRef<DeliverableItem | null>(null);
  useEffect(() => {
    if (file) {
      lastFile.current = file;
      return;
    }
    if (!fileId || !snapshot) return;
    const gone = lastFile.current;
    if (dirty) {
      setFileId(null);
      setCarried(gone?.sources ?? []);
      setNotice('The saved visualization was deleted. Save a version to keep your edits.');
    } else {
      load(null);
    }
  }, [file, fileId, snapshot, dirty, load]);

  const runDraft = () => {
    setApplied(draft.source);
    setRun((now) => now + 1);
    setEditing(false);
  };

  const startNew = () => (dirty ? setQuestion({ kind: 'new' }) : load(null));

  const save = async () => {
    if (saving || !canSave) return;
    const current = library.snapshot;
    if (
      !current ||
      !current.projects.some((project) => project.id === projectId) ||
      (fileRoot.current !== null && fileRoot.current !== current.root)
    ) {
      setNotice('Could not save this version. Open the project folder to save a visualization.');
      return;
    }
    const title = saveTitle(draft.title);
    if (!title || !draft.source.trim()) {
      setNotice('Could not save this version. Enter a title and D3 code.');
      return;
    }
    const projectSources = new Set(
      current.items.filter((item) => item.project === projectId && item.kind === 'source').map((item) => item.id),
    );
    const sources = versionSources(draft.source, file?.sources ?? carried ?? [], projectSources);
    const id = newItemId(projectId);
    const startedAt = generation.current;
    const typedTitle = draft.title;
    setSaving(true);
    try {
      const stored = await library.storeRecords([
        {
          item: {
            id,
            project: projectId,
            title,
            body: draft.source,
            kind: 'deliverable',
            format: 'Visualization',
            sources,
          },
        },
      ]);
      if (generation.current === startedAt && stored.root === current.root) {
        const saved = stored.items.find(
          (item): item is DeliverableItem => item.id === id && item.kind === 'deliverable',
        );
        fileRoot.current = stored.root;
        setFileId(id);
        if (saved)
          setDraft((now) => ({
            title: now.title === typedTitle ? fileDraft(saved).title : now.title,
            source: now.source,
          }));
        setCarried(null);
        onSaved(id);
      }
      setNotice('Saved a version to Deliverables.');
    } catch (error) {
      setNotice(`Could not save this version. ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const onCodeKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      runDraft();
    }
  };

  const answer = (discard: boolean) => {
    const asked = question;
    setQuestion(null);
    if (!discard || !asked) return;
    if (asked.kind === 'new') load(null);
    else {
      const item = snapshot?.items.find(
        (candidate): candidate is DeliverableItem => candidate.id === asked.id && candidate.kind === 'deliverable',
      );
      if (item) load(item);
    }
  };

  const label = fileId ? labels.get(fileId) : undefined;
  const hasCode = draft.source !== '' || editing;
  const empty = !issue && !notice && !question && fileId === null && !hasCode && (applied === null || applied === '');
  useEffect(() => onEmpty?.(empty), [empty, onEmpty]);
  const saveBlocked = !canSave
    ? noDesktopProject
    : !saveTitle(draft.title)
      ? 'Enter a title to save a version.'
      : undefined;

  return (
    <div className="visualization-pane">
      <div className="visualization-heading">
        <h3 className="bar-label">Visualization</h3>
        {file ? <span title={label?.path ?? file.title}>{label?.label ?? file.title}</span> : null}
        <button
          type="button"
          className="bar-button"
          disabled={saving || (fileId === null && !dirty)}
          onClick={startNew}
        >
          New visualization
        </button>
      </div>
      {issue ? (
        <p className="visualization-note" role="alert">
          {issue}
        </p>
      ) : (
        <>
          <div className="visualization-toolbar">
            <button type="button" className="bar-button" onClick={() => setEditing(!editing)}>
              {editing ? 'Hide code' : 'Edit code'}
            </button>
            {onAsk ? (
              <button
                type="button"
                className="bar-button"
                onClick={() =>
                  setNotice(
                    dirty && hasCode ? 'Save this version first so the agent can read your edits.' : onAsk(fileId),
                  )
                }
              >
                Ask agent
              </button>
            ) : null}
            {hasCode ? (
              <>
                <button type="button" className="bar-button" onClick={runDraft}>
                  Run
                </button>
                <button
                  type="button"
                  className="bar-button"
                  disabled={saving || saveBlocked !== undefined}
                  title={saveBlocked}
                  onClick={() => void save()}
                >
                  {saving ? 'Saving…' : 'Save version'}
                </button>
              </>
            ) : null}
          </div>
          {notice ? (
            <p className="visualization-notice" role="status">
              {notice}
            </p>
          ) : null}
          {editing ? (
            <div className="visualization-editor">
              <input
                aria-label="Visualization title"
                placeholder="Untitled visualization"
                value={draft.title}
                onChange={(event) => setDraft({ ...draft, title: event.target.value })}
              />
              <textarea
                aria-label="D3 code"
                placeholder={codePlaceholder}
                value={draft.source}
                autoCorrect="off"
                autoCapitalize="off"
                spellCheck={false}
                onKeyDown={onCodeKey}
                onChange={(event) => setDraft({ ...draft, source: event.target.value })}
              />
              <p className="visualization-help">
                The code runs with <code>root</code> (the chart element), <code>d3</code>, <code>width</code> and{' '}
                <code>height</code>. Include the data in the code.
              </p>
              <p className="visualization-help">
                {hourly.data ? (
                  <>
                    <code>hourly</code> holds the UTC day {hourly.data.day}: each series has 24 values, one per UTC
                    hour, in MW or €/MWh; a missing hour is null.
                  </>
                ) : (
                  <>
                    No hourly readings are loaded; <code>hourly</code> is null.
                  </>
                )}
              </p>
              {!canSave ? <p className="visualization-help">{noDesktopProject}</p> : null}
            </div>
          ) : applied !== null && applied !== '' ? (
            <>
              <ChartPreview code={applied} hourlyJson={hourlyJson} run={run} />
              {file && applied === file.body ? (
                <CitedReadings html={file.body} sources={file.sources} project={file.project} />
              ) : null}
            </>
          ) : (
            <p className="visualization-note">No visualization is open.</p>
          )}
        </>
      )}
      {question ? (
        <AlertDialog.Root open onOpenChange={(isOpen) => !isOpen && setQuestion(null)}>
          <AlertDialog.Portal>
            <AlertDialog.Backdrop className="dialog-backdrop" />
            <AlertDialog.Popup className="settings-dialog confirm-dialog">
              <AlertDialog.Title className="settings-title">
                {question.kind === 'open' ? `Open ${question.name}?` : 'Start a new visualization?'}
              </AlertDialog.Title>
              <AlertDialog.Description className="confirm-text">
                This draft has unsaved changes.
              </AlertDialog.Description>
              <div className="dialog-buttons">
                <button type="button" className="bar-button" onClick={() => answer(false)}>
                  Keep editing
                </button>
                <button type="button" className="bar-button danger-button" onClick={() => answer(true)}>
                  Discard changes
                </button>
              </div>
            </AlertDialog.Popup>
          </AlertDialog.Portal>
        </AlertDialog.Root>
      ) : null}
    </div>
  );
}

// The catalogue dialog that adds a deliverable: destination folder on the left, the form on the right.
import { useRef, useState, type KeyboardEvent } from 'react';
import { DialogShell } from './DialogShell';
import { X } from 'lucide-react';
import { errorText } from '../lib/errors';
import { library } from '../library/library';
import { folderProjectPrefix, newItemId, type LibraryItem } from '../library/schema';
import { SourcePicker } from './SourcePicker';
import { blankWorkbook, deliverableTypes, folderIndent, subFolders, type DeliverableType } from './blank-workbook';

export type DeliverableDraft = {
  project: string;
  folder?: string;
  title?: string;
  body?: string;
  sheetSource?: string;
  attachments?: string[];
};

// Converts a source workbook's original into the workbook record of the sheet viewer.
export type WorkbookConverter = (file: File, format: 'CSV' | 'XLSX') => Promise<Record<string, unknown>>;

type Project = { id: string; name: string };

type Props = {
  draft: DeliverableDraft;
  projects: readonly Project[];
  directories: Readonly<Record<string, string[]>>;
  onClose: () => void;
  onCreated: (item: LibraryItem) => void;
  // Without a converter a sheet starts blank and no starting workbook is offered.
  convertWorkbook?: WorkbookConverter;
};

const topFolder = 'Deliverables';

export function NewDeliverableDialog({ draft, projects, directories, onClose, onCreated, convertWorkbook }: Props) {
  const [project, setProject] = useState(draft.project);
  const [folder, setFolder] = useState(draft.folder ?? '');
  const [title, setTitle] = useState(draft.title ?? '');
  const [type, setType] = useState<DeliverableType>(draft.sheetSource ? 'Sheet' : 'Note');
  const [startWith, setStartWith] = useState(draft.sheetSource ?? '');
  const [linked, setLinked] = useState<string[]>(draft.attachments ?? []);
  const [picking, setPicking] = useState(false);
  const [content, setContent] = useState(draft.body ?? '');
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState('');
  const navigation = useRef<HTMLElement>(null);
  const folderLibrary = project.startsWith(folderProjectPrefix);
  const allowed = projects.some((candidate) => candidate.id === project);
  const folders = subFolders(directories[project] ?? [], topFolder);
  const types = deliverableTypes.filter((candidate) => candidate !== 'HTML' || folderLibrary);
  const projectSources = (library.snapshot?.items ?? []).filter(
    (item) => item.project === project && item.kind === 'source',
  );
  const workbooks = projectSources.filter((item) => item.format === 'XLSX' || item.format === 'CSV');
  const selectable = (library.snapshot?.items ?? []).filter(
    (item) => item.kind === 'source' && (item.project === project || linked.includes(item.id)),
  );

  // Another destination starts at its top folder.
  const chooseProject = (id: string) => {
    setProject(id);
    setFolder('');
    setStartWith('');
    setLinked([]);
  };

  // The body of a new sheet: the chosen source workbook converted, or the blank workbook.
  const sheetBody = async (id: string, title: string): Promise<string> => {
    if (!startWith || !convertWorkbook) return blankWorkbook(id, title);
    const source = library.snapshot?.items.find(
      (item) => item.id === startWith && item.project === project && item.kind === 'source',
    );
    if (!source || source.kind !== 'source') throw new Error('Select an available source workbook.');
    const file = await library.readOriginal(source.id);
    if (!file) throw new Error('The source workbook has no original file in this workspace.');
    const workbook = await convertWorkbook(file, source.format === 'CSV' ? 'CSV' : 'XLSX');
    return JSON.stringify({ ...workbook, id, name: title });
  };

  const submit = async () => {
    if (saving || !allowed || !title.trim()) return;
    setSaving(true);
    setFailure('');
    try {
      const id = newItemId(project);
      const trimmed = title.trim();
      const body = type === 'Sheet' ? await sheetBody(id, trimmed) : content.trim();
      const picked = linked.filter((id) => projectSources.some((source) => source.id === id));
      const sources =
        type === 'Sheet' && startWith && convertWorkbook && !picked.includes(startWith)
          ? [...picked, startWith]
          : picked;
      const item = { id, project, title: trimmed, body, kind: 'deliverable', format: type, sources };
      const snapshot = await library.storeRecords([{ item, folder: folder.trim() || undefined }]);
      const created = snapshot.items.find((candidate) => candidate.id === id);
      onCreated(created ?? (item as LibraryItem));
    } catch (error) {
      setFailure(errorText(error));
      setSaving(false);
    }
  };

  // Up and Down move through the navigation rows, wrapping around.
  const onNavigationKey = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const rows = Array.from(navigation.current?.querySelectorAll<HTMLElement>('button') ?? []);
    if (rows.length === 0) return;
    event.preventDefault();
    const at = rows.indexOf(document.activeElement as HTMLElement);
    const next = event.key === 'ArrowDown' ? (at + 1) % rows.length : (at - 1 + rows.length) % rows.length;
    rows[at < 0 ? 0 : next].focus();
  };

  return (
    <DialogShell
      title="Add deliverable"
      count={projects.length === 1 ? '1 project' : `${projects.length} projects`}
      className="catalogue-dialog"
      onDismiss={() => !saving && onClose()}
      headerEnd={
        <button type="button" className="bar-icon" aria-label="Close dialog" disabled={saving} onClick={onClose}>
          <X size={14} aria-hidden="true" />
        </button>
      }
      after={
        picking ? (
          <SourcePicker
            items={selectable.map((item) => ({
              id: item.id,
              title: item.title,
              path: library.snapshot?.paths[item.id],
            }))}
            picked={linked}
            onCancel={() => setPicking(false)}
            onApply={(ids) => {
              setLinked(ids);
              setPicking(false);
            }}
          />
        ) : null
      }
    >
      <div className="catalogue-body">
        <nav className="catalogue-navigation" ref={navigation} onKeyDown={onNavigationKey} aria-label="Destination">
          {projects.map((candidate) => (
            <div key={candidate.id}>
              <button
                type="button"
                className="catalogue-row"
                aria-current={candidate.id === project && !folder ? 'true' : undefined}
                onClick={() => chooseProject(candidate.id)}
              >
                {candidate.name}
              </button>
              {candidate.id === project && folderLibrary ? (
                <>
                  <button
                    type="button"
                    className="catalogue-row"
                    style={{ paddingLeft: folderIndent(0) }}
                    title={topFolder}
                    onClick={() => setFolder('')}
                  >
                    {topFolder}
                  </button>
                  {folders.map((entry) => (
                    <button
                      key={entry.path}
                      type="button"
                      className="catalogue-row"
                      aria-current={folder === entry.path ? 'true' : undefined}
                      style={{ paddingLeft: folderIndent(entry.depth) }}
                      title={`${topFolder}/${entry.path}`}
                      onClick={() => setFolder(entry.path)}
                    >
                      {entry.name}
                    </button>
                  ))}
                </>
              ) : null}
            </div>
          ))}
        </nav>
        <form
          className="catalogue-form"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          {folderLibrary ? (
            <label className="form-field">
              Folder in {topFolder}
              <input
                aria-label="Destination folder"
                placeholder="Top level"
                list="deliverable-folders"
                value={folder}
                onChange={(event) => setFolder(event.target.value)}
              />
              <datalist id="deliverable-folders">
                {folders.map((entry) => (
                  <option key={entry.path} value={entry.path} />
                ))}
              </datalist>
            </label>
          ) : null}
          <label className="form-field">
            Title
            <input aria-label="Title" required value={title} onChange={(event) => setTitle(event.target.value)} />
          </label>
          <label className="form-field">
            Deliverable type
            <select
              aria-label="Deliverable type"
              value={type}
              onChange={(event) => setType(event.target.value as DeliverableType)}
            >
              {types.map((candidate) => (
                <option key={candidate} value={candidate}>
                  {candidate}
                </option>
              ))}
            </select>
          </label>
          {type === 'Sheet' && convertWorkbook && workbooks.length > 0 ? (
            <label className="form-field">
              Start with
              <select
                aria-label="Starting workbook"
                value={startWith}
                onChange={(event) => setStartWith(event.target.value)}
              >
                <option value="">Blank workbook</option>
                {workbooks.map((workbook) => (
                  <option key={workbook.id} value={workbook.id}>
                    {workbook.title}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {type !== 'Sheet' ? (
            <label className="form-field">
              Content
              <textarea
                aria-label="Content"
                rows={5}
                value={content}
                onChange={(event) => setContent(event.target.value)}
              />
            </label>
          ) : null}
          <button type="button" className="bar-button" onClick={() => setPicking(true)}>
            Linked sources · {linked.length}
          </button>
          {!allowed ? <p className="form-note">Open the destination project or choose another project.</p> : null}
          {failure ? (
            <p className="dialog-error" role="alert">
              {failure}
            </p>
          ) : null}
          <footer className="catalogue-footer">
            <span className="catalogue-path">
              {topFolder}/{folder}
            </span>
            <div className="dialog-buttons">
              <button type="button" className="bar-button" disabled={saving} onClick={onClose}>
                Cancel
              </button>
              <button
                type="submit"
                className="bar-button primary-button"
                disabled={saving || !allowed || !title.trim()}
              >
                {saving ? 'Saving…' : 'Add deliverable'}
              </button>
            </div>
          </footer>
        </form>
      </div>
    </DialogShell>
  );
}

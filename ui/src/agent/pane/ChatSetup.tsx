// "Configure new session": the chat form of the new-item dialog, shown inside the Agent pane. It
// stores the chat with its session before any message is sent.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../lib/errors';
import { newItemId, type LibraryItem, type LibrarySnapshot } from '../../library/schema';
import { useDeviceSettings } from '../../device-settings/device-settings';
import { saveMode, type AccessMode } from '../composer/chat-rules';
import { FilePicker } from '../composer/FilePicker';
import { ModelMenu } from '../composer/ModelMenu';
import { chosenProgram, sentMode } from '../composer/models';
import type { Placement } from '../composer/Composer';
import { useReadiness } from '../composer/readiness-store';
import { emptySession, type Provider } from '../sessions/schema';
import { isFolderProject } from '../sessions/session-store';
import { sessions } from '../sessions/sessions';
import type { ChatItem } from '../turns/turn-runner';
import { subFolders } from '../../deliverables/blank-workbook';
import {
  builtInWorkflow,
  builtInWorkflows,
  isWorkflowKey,
  workflowFor,
  type WorkflowKey,
} from '../workflows/workflows';

export type ChatDraft = { key: string; project: string; workflow?: WorkflowKey; attachments?: string[] };

type Props = {
  draft: ChatDraft;
  projects: readonly { id: string; name: string }[];
  items: readonly LibraryItem[];
  snapshot: LibrarySnapshot | null;
  desktop: boolean;
  onClose: () => void;
  onCreated: (item: ChatItem, placement: Placement) => void;
};

export function ChatSetup({ draft, projects, items, snapshot, desktop, onClose, onCreated }: Props) {
  const start = draft.workflow ? workflowFor(draft.project, draft.workflow, snapshot) : null;
  const [project, setProject] = useState(draft.project);
  const [title, setTitle] = useState(start?.label ?? '');
  const [subfolder, setSubfolder] = useState('');
  const [workflow, setWorkflow] = useState<WorkflowKey | ''>(draft.workflow ?? '');
  const [instructions, setInstructions] = useState(start?.instructions ?? '');
  const [template, setTemplate] = useState(start?.template ?? '');
  const [attached, setAttached] = useState<string[]>(draft.attachments ?? []);
  const [provider, setProvider] = useState<Provider | null>(null);
  const [model, setModel] = useState<string | null | undefined>(undefined);
  const [mode, setMode] = useState<AccessMode | null>(null);
  const [picking, setPicking] = useState(false);
  const filesButton = useRef<HTMLButtonElement>(null);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState('');
  const heading = useRef<HTMLHeadingElement>(null);
  const form = useRef<HTMLFormElement>(null);
  const { settings } = useDeviceSettings();
  const folder = isFolderProject(project);
  const ready = useReadiness(desktop && folder);
  const waiting = desktop && folder && provider === null && ready === undefined;
  const program = provider ?? chosenProgram(null, undefined, settings.agent, ready);
  const chosenModel =
    model !== undefined
      ? model
      : program === settings.agent.provider && settings.agent.model
        ? settings.agent.model
        : null;
  const access = sentMode(mode ?? settings.agent.access, program);
  const allowed = projects.some((candidate) => candidate.id === project);
  const label = workflow ? builtInWorkflow(workflow).label : 'Start chat';

  // Opened under the pane's lists, the setup is brought into sight, and kept there while the panes
  // settle around the Agent pane it has just opened.
  const section = useRef<HTMLElement>(null);
  useEffect(() => {
    const element = section.current;
    const pane = element?.parentElement;
    heading.current?.focus({ preventScroll: true });
    if (!element || !pane) return;
    const reveal = () => element.scrollIntoView({ block: 'nearest' });
    reveal();
    const sizes = new ResizeObserver(reveal);
    sizes.observe(pane);
    return () => sizes.disconnect();
  }, []);

  const chooseProject = (next: string) => {
    // Texts that still read as the old project's workflow take the new project's wording.
    if (workflow) {
      const before = workflowFor(project, workflow, snapshot);
      const after = workflowFor(next, workflow, snapshot);
      if (instructions === before.instructions) setInstructions(after.instructions);
      if (template === before.template) setTemplate(after.template);
    }
    setSubfolder('');
    setProject(next);
  };

  const chooseWorkflow = (next: WorkflowKey | '') => {
    const old = workflow ? builtInWorkflow(workflow).label : '';
    const texts = next ? workflowFor(project, next, snapshot) : null;
    if (title === '' || title === old) setTitle(texts?.label ?? '');
    setInstructions(texts?.instructions ?? '');
    setTemplate(texts?.template ?? '');
    setWorkflow(next);
  };

  const submit = async () => {
    if (saving || waiting || !allowed) return;
    setSaving(true);
    setFailure('');
    try {
      const id = newItemId(project);
      if (folder && (access === 'full' || access === 'bash') && snapshot)
        saveMode({ root: snapshot.root, project, session: id }, access, program);
      const item: ChatItem = { id, project, title: title.trim() || 'New chat', body: '', kind: 'chat' };
      const session = {
        ...emptySession(id),
        provider: program,
        model: chosenModel,
        access: access === 'auto' ? ('auto' as const) : ('ask' as const),
        instructions,
        template,
        attachments: attached,
      };
      await sessions.storeRecords([
        { item, folder: subfolder.trim() || undefined, session: workflow ? { ...session, workflow } : session },
      ]);
      const placement: Placement = form.current?.contains(document.activeElement)
        ? 'focus'
        : form.current?.isConnected
          ? 'select'
          : 'background';
      onCreated(item, placement);
    } catch (error) {
      setFailure(errorText(error));
      setSaving(false);
    }
  };

  return (
    <section
      ref={section}
      role="dialog"
      aria-labelledby="chat-setup-heading"
      className="chat-setup"
      onKeyDown={(event) => {
        if (event.key === 'Escape' && !event.defaultPrevented && !saving) {
          event.preventDefault();
          onClose();
        }
      }}
    >
      <header className="chat-setup-header">
        <h4 id="chat-setup-heading" ref={heading} tabIndex={-1}>
          {label}
        </h4>
        <button type="button" className="bar-button" disabled={saving} onClick={onClose}>
          Close session setup
        </button>
      </header>
      <form ref={form} onSubmit={(event) => (event.preventDefault(), void submit())}>
        <label>
          Project
          <select
            aria-label="Destination project"
            value={project}
            onChange={(event) => chooseProject(event.target.value)}
          >
            {projects.map((candidate) => (
              <option key={candidate.id} value={candidate.id}>
                {candidate.name}
              </option>
            ))}
          </select>
        </label>
        {isFolderProject(project) ? (
          <label>
            Folder in Sessions
            <input
              aria-label="Destination folder"
              placeholder="Top level"
              list="chat-folders"
              value={subfolder}
              onChange={(event) => setSubfolder(event.target.value)}
            />
            <datalist id="chat-folders">
              {subFolders(snapshot?.directories[project] ?? [], 'Sessions').map((entry) => (
                <option key={entry.path} value={entry.path} />
              ))}
            </datalist>
          </label>
        ) : null}
        <label>
          Title
          <input
            aria-label="Title"
            placeholder="New chat"
            value={title}
            onChange={(event) => setTitle(event.target.value)}
          />
        </label>
        <ModelMenu
          provider={program}
          model={chosenModel}
          onProgram={(next) => (setProvider(next), setModel(null))}
          onModel={(next) => (setProvider(program), setModel(next))}
          mode={folder ? (mode ?? settings.agent.access) : undefined}
          onMode={folder ? setMode : undefined}
          codexAccount={desktop}
        />
        <label>
          Workflow
          <select
            aria-label="Workflow"
            value={workflow}
            onChange={(event) => chooseWorkflow(isWorkflowKey(event.target.value) ? event.target.value : '')}
          >
            <option value="">Blank chat</option>
            {builtInWorkflows.map((entry) => (
              <option key={entry.key} value={entry.key}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        <details open={workflow !== ''}>
          <summary>Instructions and template</summary>
          <textarea
            aria-label="Instructions"
            rows={3}
            value={instructions}
            onChange={(event) => setInstructions(event.target.value)}
          />
          <textarea
            aria-label="Template"
            rows={3}
            value={template}
            onChange={(event) => setTemplate(event.target.value)}
          />
        </details>
        <div className="chat-setup-files">
          <button ref={filesButton} type="button" className="bar-button" onClick={() => setPicking(!picking)}>
            Attached files · {attached.length}
          </button>
          {picking ? (
            <FilePicker
              opener={filesButton}
              items={items.filter(
                (item) => item.kind !== 'chat' && (item.project === project || attached.includes(item.id)),
              )}
              paths={snapshot?.paths ?? {}}
              picked={attached}
              onCancel={() => setPicking(false)}
              onApply={(ids) => (setAttached(ids), setPicking(false))}
            />
          ) : null}
        </div>
        {!allowed ? <p>Open the destination project or choose another project.</p> : null}
        {failure ? <p role="alert">{failure}</p> : null}
        <footer className="chat-setup-footer">
          <button type="button" className="bar-button" onClick={onClose} disabled={saving}>
            Cancel
          </button>
          <button type="submit" className="bar-button" disabled={saving || waiting || !allowed}>
            {saving ? 'Saving…' : waiting ? 'Checking connections…' : 'Start chat'}
          </button>
        </footer>
      </form>
    </section>
  );
}

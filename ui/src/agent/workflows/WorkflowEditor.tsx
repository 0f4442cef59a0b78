// The editor of a project's wording of one workflow: instructions and template, each saved on its
// own against the text loaded when the editor opened.
import { useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { DialogShell } from '../../deliverables/DialogShell';
import { errorText } from '../../lib/errors';
import { library } from '../../library/library';
import { storageKeys, writeLocal } from '../../registers/storage-keys';
import { isFolderProject } from '../sessions/session-store';
import { workflowFor, workflowPath, type WorkflowKey } from './workflows';

type Part = 'instructions' | 'template';
const titles: Record<Part, string> = { instructions: 'Instructions', template: 'Template' };

type Props = { project: string; projectName: string; workflowKey: WorkflowKey; onClose: () => void };

export function WorkflowEditor({ project, projectName, workflowKey, onClose }: Props) {
  const [loaded, setLoaded] = useState(() => {
    const workflow = workflowFor(project, workflowKey, library.snapshot);
    return { instructions: workflow.instructions, template: workflow.template, root: library.snapshot?.root ?? '' };
  });
  const [texts, setTexts] = useState({ instructions: loaded.instructions, template: loaded.template });
  const [part, setPart] = useState<Part>('instructions');
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState('');
  const folder = isFolderProject(project);
  const label = workflowFor(project, workflowKey, null).label;
  const changed = texts[part] !== loaded[part];

  const save = async () => {
    setSaving(true);
    setStatus('');
    try {
      if (folder) {
        await invoke('library_save_workflow', {
          project,
          skill: workflowKey,
          part,
          text: texts[part],
          expected: loaded[part],
          expectedRoot: loaded.root,
        });
        await library.reload();
      } else {
        const key = storageKeys.workflow(project, workflowKey, part);
        const stored = workflowFor(project, workflowKey, null)[part];
        if (stored !== loaded[part]) throw 'This workflow changed. Reopen the editor to load the saved version.';
        if (!writeLocal(key, texts[part])) throw new Error('The browser refused to store the workflow.');
      }
      setLoaded((now) => ({ ...now, [part]: texts[part] }));
      setStatus(`${titles[part]} saved`);
    } catch (error) {
      setStatus(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <DialogShell title={label} count={projectName} className="chat-workflow-editor" onDismiss={onClose}>
      <div className="settings-body chat-workflow-body">
        <div role="tablist" aria-label="Workflow parts" className="settings-tabs">
          {(['instructions', 'template'] as const).map((candidate) => (
            <button
              key={candidate}
              type="button"
              role="tab"
              aria-selected={part === candidate}
              className="settings-tab"
              onClick={() => setPart(candidate)}
            >
              {titles[candidate]}
              {texts[candidate] !== loaded[candidate] ? ' *' : ''}
            </button>
          ))}
        </div>
        {folder ? <p className="chat-muted">{workflowPath(workflowKey, part)}</p> : null}
        <textarea
          aria-label={titles[part]}
          className="chat-workflow-text"
          rows={14}
          value={texts[part]}
          onChange={(event) => setTexts((now) => ({ ...now, [part]: event.target.value }))}
        />
        <footer className="chat-workflow-footer">
          {status ? <span role="status">{status}</span> : null}
          <button type="button" className="bar-button" disabled={!changed || saving} onClick={() => void save()}>
            Save {part}
          </button>
        </footer>
      </div>
    </DialogShell>
  );
}

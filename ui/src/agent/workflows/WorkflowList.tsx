// "Workflows": one button per workflow that starts a new chat with it (items dropped on a button are
// attached), and the editor of the project's wording when editing is offered.
import { useState, type DragEvent } from 'react';
import { builtInWorkflows, type WorkflowKey } from './workflows';
import { WorkflowEditor } from './WorkflowEditor';

export const recordsDragType = 'application/x-quillon-records';

function droppedIds(event: DragEvent): string[] {
  try {
    const value: unknown = JSON.parse(event.dataTransfer.getData(recordsDragType));
    return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

type Props = { project: string; projectName?: string; onStart: (key: WorkflowKey, dropped: string[]) => void };

export function WorkflowList({ project, projectName, onStart }: Props) {
  const [editing, setEditing] = useState<WorkflowKey | null>(null);
  const editable = project !== '' && projectName !== undefined;
  return (
    <section className="chat-workflows" aria-label="Workflows">
      <h4 className="bar-label">Workflows{editable ? ` · ${projectName}` : ''}</h4>
      <ul>
        {builtInWorkflows.map((workflow) => (
          <li key={workflow.key}>
            <button
              type="button"
              className="bar-button"
              title={`${workflow.label} · click or drop items`}
              onClick={() => onStart(workflow.key, [])}
              onDragOver={(event) => {
                if (event.dataTransfer.types.includes(recordsDragType)) event.preventDefault();
              }}
              onDrop={(event) => {
                event.preventDefault();
                onStart(workflow.key, droppedIds(event));
              }}
            >
              {workflow.label}
            </button>
            {editable ? (
              <button type="button" className="bar-button" onClick={() => setEditing(workflow.key)}>
                Edit {workflow.label} workflow
              </button>
            ) : null}
          </li>
        ))}
      </ul>
      {editing && editable ? (
        <WorkflowEditor
          project={project}
          projectName={projectName}
          workflowKey={editing}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </section>
  );
}

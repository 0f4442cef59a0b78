// The three built-in workflows and a project's reworded copy of them: standing instructions and a
// reply template a message can carry.
import { readLocal, storageKeys } from '../../registers/storage-keys';
import type { LibrarySnapshot } from '../../library/schema';
import { isFolderProject } from '../sessions/session-store';

export const workflowKeys = ['deliverable', 'compare', 'infrastructure'] as const;
export type WorkflowKey = (typeof workflowKeys)[number];
export type Workflow = { key: WorkflowKey; label: string; instructions: string; template: string };

const paragraphs = (...parts: string[]) => parts.join('\n\n');

export const builtInWorkflows: readonly Workflow[] = [
  {
    key: 'deliverable',
    label: 'Create deliverable',
    instructions: paragraphs(
      'Create the requested deliverable from the attached originals. Follow the requested format.',
      'For a standalone visualization, save a .d3.js file in the new deliverables folder. Use the supplied D3 runtime. Give the chart or map the available space. Use short labels, units and annotations to make the visual understandable on its own. Include a compact source and coverage caption. Use Markdown when the user requests accompanying analysis.',
      'For an HTML report, save a standalone HTML file with inline graphics. Preserve the data source, reporting period, units, snapshot’s Saved time and coverage. Give each deliverable a descriptive name. Link to the saved file in your reply.',
    ),
    template:
      'Title the deliverable with the measurement and period. For a visualization, lead with the chart or map. Label the readings. Put the source and coverage in a short caption. For a Markdown analysis, explain the findings and cite the supporting readings.',
  },
  {
    key: 'compare',
    label: 'Compare sources',
    instructions:
      'Compare the attached material. Identify points of agreement, discrepancies and missing information. Attribute each finding to a source.',
    template: '## Agreement\n\n## Differences\n\n## Open questions\n',
  },
  {
    key: 'infrastructure',
    label: 'Review infrastructure',
    instructions: paragraphs(
      'Review the infrastructure database with the user. Use the scope they give. If the scope is unclear, ask which country, asset type or named facility to check. For a large review, agree on the first group of records.',
      'Use find_infrastructure_assets to read saved records and their revision numbers. Page through results in the agreed scope. Match each facility by ID, name and location. Check the operator, regulator or an official register. Open the source and record its URL and publication date or edition. If you cannot access a source, ask the user for it or mark the field unverified. Daily market readings do not establish installed capacity or operating status.',
      'Show the saved and proposed values side by side. Include units and source dates. Flag conflicting sources and missing fields. Keep an unknown capacity as null. Ask which corrections the user wants to submit unless they have already specified them.',
      'Call propose_infrastructure_asset for each chosen correction. Send the complete record, its stable ID and the expectedRevision returned by the search. Preserve fields outside the correction. For a new facility, check for duplicates and use expectedRevision 0. Give the reason and evidence for each change. If the stored revision changes, reread it and show the revised difference.',
      'Report the returned proposal IDs. Direct the user to Snapshots → Infrastructure to accept or dismiss each proposal. It stays pending until the user accepts it. Leave database files unchanged. Summarize the records checked and list any checks that remain open.',
    ),
    template: paragraphs(
      'For a scope question, ask only for the missing detail.',
      'For findings, name the location and the number of records checked. List each changed field with the facility name, saved value, proposed value, unit and dated source link. List unresolved records separately.',
      'After submitting proposals, list their IDs and pending status.',
    ),
  },
];

export function isWorkflowKey(value: unknown): value is WorkflowKey {
  return typeof value === 'string' && (workflowKeys as readonly string[]).includes(value);
}

export function builtInWorkflow(key: WorkflowKey): Workflow {
  return builtInWorkflows.find((workflow) => workflow.key === key)!;
}

// The project's workflow: the built-in one with the project's own texts laid over it.
export function workflowFor(project: string, key: WorkflowKey, snapshot: LibrarySnapshot | null): Workflow {
  const base = builtInWorkflow(key);
  if (isFolderProject(project)) {
    const own = snapshot?.workflows[project]?.[key];
    return own ? { ...base, instructions: own.instructions, template: own.template } : base;
  }
  return {
    ...base,
    instructions: readLocal(storageKeys.workflow(project, key, 'instructions')) ?? base.instructions,
    template: readLocal(storageKeys.workflow(project, key, 'template')) ?? base.template,
  };
}

// The project files behind a folder project's reworded workflow.
export function workflowPath(key: WorkflowKey, part: 'instructions' | 'template'): string {
  return part === 'instructions' ? `.pellam/skills/${key}/SKILL.md` : `.pellam/templates/${key}.md`;
}

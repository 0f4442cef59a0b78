// Drafts of the visualization editor: a file's draft, whether the editor differs from it, the title a
// version is saved under, and the sources it files.

export type Draft = { title: string; source: string };

export const emptyDraft: Draft = { title: '', source: '' };

const chartEnding = /\.d3\.js$/i;

export function fileDraft(file: { title: string; body: string }): Draft {
  return { title: file.title.replace(chartEnding, ''), source: file.body };
}

export function isDirty(draft: Draft, file: { title: string; body: string } | null): boolean {
  const base = file ? fileDraft(file) : emptyDraft;
  return draft.title !== base.title || draft.source !== base.source;
}

export function saveTitle(title: string): string {
  return title.trim().replace(chartEnding, '').trim();
}

// The ids of the code's leading "// Ampora-Sources: [...]" comment, or null when it has none.
export function declaredSources(code: string): string[] | null {
  const match = /^\s*\/\/\s*Ampora-Sources:\s*(.*)$/m.exec(code);
  if (!match || code.slice(0, match.index).trim() !== '') return null;
  try {
    const value: unknown = JSON.parse(match[1]);
    return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : null;
  } catch {
    return null;
  }
}

// Sources of a new version: those the code declares, else those the file had, kept only while they
// are still sources of the project.
export function versionSources(
  code: string,
  fallback: readonly string[],
  projectSources: ReadonlySet<string>,
): string[] {
  const chosen = declaredSources(code) ?? fallback;
  return [...new Set(chosen)].filter((id) => projectSources.has(id));
}

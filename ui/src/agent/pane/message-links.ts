// Where a link in a chat message leads: a deliverable of the chat's project (agent messages only),
// a plain https address opened by the shell, or nowhere (the text stays).

export type LinkTarget = { kind: 'deliverable'; id: string } | { kind: 'web'; url: string } | { kind: 'text' };

export type LinkScope = { agent: boolean; root: string; deliverables: ReadonlyMap<string, string> };

function decoded(target: string): string | null {
  try {
    return decodeURIComponent(target);
  } catch {
    return null;
  }
}

function libraryPath(target: string, root: string): string {
  let path = target.replace(/^\.\//, '');
  if (root && path.startsWith(`${root}/`)) {
    const at = path.indexOf('Deliverables/', root.length + 1);
    if (at >= 0) path = path.slice(at);
  }
  return path;
}

function webAddress(target: string): string | null {
  try {
    const url = new URL(target);
    return url.protocol === 'https:' && !url.username && !url.password ? url.href : null;
  } catch {
    return null;
  }
}

// `deliverables` maps library paths to the ids of the project's deliverables.
export function linkTarget(target: string, scope: LinkScope): LinkTarget {
  const text = decoded(target);
  if (text === null) return { kind: 'text' };
  const id = scope.agent ? scope.deliverables.get(libraryPath(text, scope.root)) : undefined;
  if (id) return { kind: 'deliverable', id };
  const url = webAddress(target);
  return url ? { kind: 'web', url } : { kind: 'text' };
}

const spacedLink = /\[([^\]\n]*)\]\(([^()\n]*)\)/g;
// A target holding a control character is never made a link.
// eslint-disable-next-line no-control-regex -- matching control characters is the point
const unsafeTarget = /[<>"'\u0000-\u001f\u007f]/;

// Agents often write links to files whose names hold spaces; those become working links. Fenced code
// stays as written.
export function repairSpacedLinks(markdown: string): string {
  const parts = markdown.split(/(^```[^\n]*\n[\s\S]*?^```[ \t]*$)/m);
  return parts
    .map((part, index) =>
      index % 2 === 1
        ? part
        : part.replace(spacedLink, (whole, label: string, target: string) => {
            const trimmed = target.trim();
            if (!/\s/.test(trimmed) || unsafeTarget.test(trimmed)) return whole;
            return `[${label}](${trimmed.replace(/\s/g, '%20')})`;
          }),
    )
    .join('');
}

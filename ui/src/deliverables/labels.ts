// Display names of deliverables: visualizations sharing a file name are told apart by their folder.

export type VisualizationLabel = { label: string; path: string };

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

type Located = { id: string; path: string; name: string; folder: string };

function locate(id: string, path: string): Located {
  const segments = path.split('/');
  const name = segments.pop() ?? path;
  if (segments[0] === 'Deliverables') segments.shift();
  if (segments.length > 0 && uuid.test(segments[0])) segments[0] = 'Agent output';
  return { id, path, name, folder: segments.length > 0 ? segments.join(' / ') : 'Deliverables' };
}

// Labels for every deliverable of format "Visualization" that has a library path.
export function visualizationLabels(
  items: readonly { id: string; kind: string; format?: string }[],
  paths: Readonly<Record<string, string>>,
): Map<string, VisualizationLabel> {
  const located = items.flatMap((item) =>
    item.kind === 'deliverable' && item.format === 'Visualization' && paths[item.id]
      ? [locate(item.id, paths[item.id])]
      : [],
  );
  const byName = new Map<string, Located[]>();
  for (const entry of located) byName.set(entry.name, [...(byName.get(entry.name) ?? []), entry]);
  const labels = new Map<string, VisualizationLabel>();
  for (const group of byName.values()) {
    if (group.length === 1) {
      labels.set(group[0].id, { label: group[0].name, path: group[0].path });
      continue;
    }
    const seen = new Map<string, number>();
    for (const entry of [...group].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))) {
      const count = (seen.get(entry.folder) ?? 0) + 1;
      seen.set(entry.folder, count);
      const folder = count === 1 ? entry.folder : `${entry.folder} ${count}`;
      labels.set(entry.id, { label: `${folder} · ${entry.name}`, path: entry.path });
    }
  }
  return labels;
}

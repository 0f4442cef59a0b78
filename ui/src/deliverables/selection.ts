// Row selection of the deliverables list: a set of ids and the anchor of range selections.

export type RowSelection = { ids: ReadonlySet<string>; anchor: string | null };

export const noSelection: RowSelection = { ids: new Set(), anchor: null };

export type ClickKeys = { shift: boolean; toggle: boolean };

// A click on a row; `open` says whether the row is also opened.
export function clickRow(
  selection: RowSelection,
  id: string,
  visible: readonly string[],
  keys: ClickKeys,
): { selection: RowSelection; open: boolean } {
  if (keys.shift && selection.anchor !== null) {
    const from = visible.indexOf(selection.anchor);
    const to = visible.indexOf(id);
    if (from >= 0 && to >= 0) {
      const [low, high] = from <= to ? [from, to] : [to, from];
      return { selection: { ids: new Set(visible.slice(low, high + 1)), anchor: selection.anchor }, open: false };
    }
  }
  if (keys.toggle) return { selection: toggleRow(selection, id), open: false };
  // A plain click opens the row and anchors ranges there; it ticks nothing for deletion.
  return { selection: { ids: new Set(keys.shift ? [id] : []), anchor: id }, open: true };
}

// The check box and Command or Control clicks: flip the row and make it the anchor.
export function toggleRow(selection: RowSelection, id: string): RowSelection {
  const ids = new Set(selection.ids);
  if (ids.has(id)) ids.delete(id);
  else ids.add(id);
  return { ids, anchor: id };
}

export function withoutIds(selection: RowSelection, removed: readonly string[]): RowSelection {
  const ids = new Set([...selection.ids].filter((id) => !removed.includes(id)));
  return { ids, anchor: selection.anchor !== null && removed.includes(selection.anchor) ? null : selection.anchor };
}

// What a drag of a row carries as records: the selection when the row is in it, else the row.
export function draggedRecords(selection: RowSelection, id: string, visible: readonly string[]): string[] {
  return selection.ids.has(id) ? visible.filter((candidate) => selection.ids.has(candidate)) : [id];
}

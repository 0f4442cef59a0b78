// Names a person can tell apart in one list: an item's title, followed by its file name (else its id)
// when another item of the list has the same title, as the same country of three captures does.
export function distinctTitles(
  items: readonly { id: string; title: string }[],
  pathOf: (id: string) => string | undefined,
): Map<string, string> {
  const counts = new Map<string, number>();
  for (const item of items) counts.set(item.title, (counts.get(item.title) ?? 0) + 1);
  return new Map(
    items.map((item) => {
      if ((counts.get(item.title) ?? 0) < 2) return [item.id, item.title];
      const path = pathOf(item.id);
      return [item.id, `${item.title} · ${path ? path.slice(path.lastIndexOf('/') + 1) : item.id}`];
    }),
  );
}

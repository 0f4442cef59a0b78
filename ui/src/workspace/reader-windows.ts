// Reader windows on the page side: their size, where they open, and the title they carry.

export function readerWindowSize(slot: { width: number; height: number } | null): [number, number] {
  return [Math.max(520, slot?.width || 740), Math.max(440, slot?.height || 620)];
}

export function readerTitle(name: string): string {
  return `${name} — Pinned Item Preview`;
}

// 50 px right of and below the window that shows the Item Preview.
export function readerPoint(view: { screenX: number; screenY: number }): [number, number] {
  return [view.screenX + 50, view.screenY + 50];
}

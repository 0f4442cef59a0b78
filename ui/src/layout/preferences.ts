// Pane preferences: the stored record per workspace scope, its migration, and the pure changes the
// workspace makes to it (toggle, reveal, swap, resize, custom tree, putting one pane in another's place).
import { z } from 'zod';
import { checkStored } from '../lib/replies';
import { mainPanes, panes, type MainOrder, type Pane } from './panes';
import { acceptedTree, pairSplits, sizeKey, swapLeaves, withVisualization, type LayoutNode } from './tree';

export type PanePreferences = {
  version: 3;
  hidden: Pane[];
  order: MainOrder;
  sizes: Record<string, number>;
  tree?: LayoutNode;
};

const paneName = z.enum(panes);
const mainPane = z.enum(mainPanes);

export const panePreferencesRecord = z.object({
  version: z.number().optional(),
  hidden: z.array(paneName),
  order: z
    .tuple([mainPane, mainPane, mainPane])
    .refine((order) => new Set(order).size === 3)
    .optional(),
  sizes: z.record(z.string(), z.number().min(0).max(100)),
  tree: z.unknown().optional(),
});

export const defaultOrder: MainOrder = ['canvas', 'item', 'chat'];

export function defaultPreferences(): PanePreferences {
  return { version: 3, hidden: ['deliverables', 'visualization'], order: [...defaultOrder], sizes: {} };
}

function withPane(list: Pane[], pane: Pane): Pane[] {
  return list.includes(pane) ? list : [...list, pane];
}

// Reads a stored value of any shape as current preferences; anything invalid gives the defaults,
// and an invalid custom tree is dropped on its own.
export function migratePreferences(stored: unknown): PanePreferences {
  const record = checkStored(panePreferencesRecord, stored);
  if (!record) return defaultPreferences();
  let hidden = [...new Set(record.hidden)];
  if (record.version === undefined) hidden = withPane(hidden, 'deliverables');
  if (record.version === undefined || record.version < 3) hidden = withPane(hidden, 'visualization');
  const tree = acceptedTree(record.tree);
  const migrated: PanePreferences = {
    version: 3,
    hidden,
    order: record.order ?? [...defaultOrder],
    sizes: { ...record.sizes },
  };
  if (tree) migrated.tree = withVisualization(tree);
  return migrated;
}

export function serialisePreferences(preferences: PanePreferences): string {
  const { version, hidden, order, sizes, tree } = preferences;
  return JSON.stringify(tree ? { version, hidden, order, sizes, tree } : { version, hidden, order, sizes });
}

export type Availability = Record<Pane, boolean>;

// Visible panes: available and not hidden; when none would be, the first available one anyway.
export function visibility(
  preferences: PanePreferences,
  available: Availability,
): { visible: Record<Pane, boolean>; fallback: Pane | null } {
  const visible = Object.fromEntries(
    panes.map((pane) => [pane, available[pane] && !preferences.hidden.includes(pane)]),
  ) as Record<Pane, boolean>;
  if (panes.some((pane) => visible[pane])) return { visible, fallback: null };
  const fallback = panes.find((pane) => available[pane]) ?? null;
  if (fallback) visible[fallback] = true;
  return { visible, fallback };
}

export function togglePane(preferences: PanePreferences, available: Availability, pane: Pane): PanePreferences {
  const { fallback } = visibility(preferences, available);
  let hidden = fallback === pane ? preferences.hidden.filter((p) => p !== pane) : preferences.hidden;
  hidden = hidden.includes(pane) ? hidden.filter((p) => p !== pane) : [...hidden, pane];
  return { ...preferences, hidden };
}

export function revealPane(preferences: PanePreferences, pane: Pane): PanePreferences {
  return { ...preferences, hidden: preferences.hidden.filter((p) => p !== pane) };
}

// Hides a pane; hiding a hidden pane changes nothing (a repeated close request must not show it again).
export function hidePane(preferences: PanePreferences, pane: Pane): PanePreferences {
  return preferences.hidden.includes(pane) ? preferences : { ...preferences, hidden: [...preferences.hidden, pane] };
}

export function swapOrder(preferences: PanePreferences, a: Pane, b: Pane): PanePreferences {
  const order = preferences.order.map((pane) => (pane === a ? b : pane === b ? a : pane));
  return new Set(order).size === 3 && order.every((pane) => (mainPanes as readonly string[]).includes(pane))
    ? { ...preferences, order: order as MainOrder }
    : preferences;
}

export function resizeSplit(preferences: PanePreferences, key: string, percent: number): PanePreferences {
  const clamped = Math.min(100, Math.max(0, percent));
  return { ...preferences, sizes: { ...preferences.sizes, [key]: Math.round(clamped * 100) / 100 } };
}

export function setCustomTree(preferences: PanePreferences, tree: LayoutNode): PanePreferences {
  return { ...preferences, tree };
}

// Puts pane `moved` in the place of pane `target` in the tree in force, carrying every stored split
// size to the split in the same position, and shows both panes (hiding `target` if `moved` was hidden).
export function putInPlace(
  preferences: PanePreferences,
  inForce: LayoutNode,
  moved: Pane,
  target: Pane,
  movedWasVisible: boolean,
): PanePreferences {
  const tree = swapLeaves(inForce, moved, target);
  const sizes = { ...preferences.sizes };
  const pairs = pairSplits(inForce, tree);
  for (const [before] of pairs) delete sizes[sizeKey(before)];
  for (const [before, after] of pairs) {
    const size = preferences.sizes[sizeKey(before)];
    if (size === undefined) delete sizes[sizeKey(after)];
    else sizes[sizeKey(after)] = size;
  }
  let hidden = preferences.hidden.filter((pane) => pane !== moved && pane !== target);
  if (!movedWasVisible) hidden = [...hidden, target];
  return { ...preferences, hidden, sizes, tree };
}

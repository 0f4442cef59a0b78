// The five workspace panes, their fixed order and titles, and the five arrangements.

export const panes = ['canvas', 'item', 'chat', 'deliverables', 'visualization'] as const;
export type Pane = (typeof panes)[number];

export const mainPanes = ['canvas', 'item', 'chat'] as const;
export type MainPane = (typeof mainPanes)[number];
export type MainOrder = [MainPane, MainPane, MainPane];

export const paneTitles: Record<Pane, string> = {
  canvas: 'Data Canvas',
  item: 'Item Preview',
  chat: 'Agent',
  deliverables: 'Deliverables',
  visualization: 'Visualization',
};

export const arrangements = ['stack', 'right', 'bottom', 'grid', 'threeAbove'] as const;
export type Arrangement = (typeof arrangements)[number];

export const arrangementLabels: Record<Arrangement, string> = {
  stack: 'Stacked sidebar',
  right: 'Three columns',
  bottom: 'Agent below',
  grid: 'Four panels (2 × 2)',
  threeAbove: 'Agent below three',
};

export function isPane(value: unknown): value is Pane {
  return typeof value === 'string' && (panes as readonly string[]).includes(value);
}

export function toArrangement(value: unknown): Arrangement {
  return typeof value === 'string' && (arrangements as readonly string[]).includes(value)
    ? (value as Arrangement)
    : 'right';
}

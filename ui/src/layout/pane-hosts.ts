// One host element per pane, made once for the page's life. Pane contents render into their host,
// and the host moves between split-view slots, so moving or hiding a pane keeps its state.
import { panes, type Pane } from './panes';

export type PaneHosts = Record<Pane, HTMLElement>;

export function createPaneHosts(): PaneHosts {
  return Object.fromEntries(
    panes.map((pane) => {
      const host = document.createElement('div');
      host.className = 'portable-pane';
      host.id = `panel-content-${pane}`;
      host.dataset.panelContent = pane;
      return [pane, host];
    }),
  ) as unknown as PaneHosts;
}

// Pane windows on the page side: preparing a window opened on /panel.html so the main page can move
// a pane's document subtree into it, and the small rules for labels, sizes and the main pane.
import { panes, paneTitles, type Pane } from '../layout/panes';

export type PanelWindow = {
  label: string;
  pane: Pane;
  view: Window;
  doc: Document;
  mount: HTMLElement;
  footer: HTMLElement;
};

// Focuses one window of the program, a panel window or else the main window, and tells the desktop
// which (`focus_panel` with the window's label or "main").
export function focusWindow(
  target: Pick<PanelWindow, 'label' | 'view'> | null,
  tell: (label: string) => Promise<unknown>,
  main: Window = window,
): Promise<unknown> {
  (target?.view ?? main).focus();
  return tell(target?.label ?? 'main');
}

export const windowMessages = {
  didNotOpen: 'The panel window did not open.',
  refusedWindow: 'The desktop could not open this window.',
  refusedPanel: 'The desktop could not open the panel window.',
  layoutChanging: 'The panel layout is still changing.',
  panesChanged: 'The visible panels changed. Try Break again.',
} as const;

// Pane windows' own titles ("Item Preview" rather than the back end's "Preview").
export function windowTitle(pane: Pane): string {
  return paneTitles[pane];
}

// "pane-<pane>" for the first pane, trying `pane` first, whose label no open window uses.
export function chooseLabel(pane: Pane, used: ReadonlySet<string>): string | null {
  for (const candidate of [pane, ...panes]) {
    const label = `pane-${candidate}`;
    if (!used.has(label)) return label;
  }
  return null;
}

export function paneWindowSize(slot: { width: number; height: number } | null): [number, number] {
  return [slot?.width || 480, slot?.height || 420];
}

// In tiled mode the first visible pane other than the Item Preview stays in the main window.
export function tiledMainPane(visible: readonly Pane[]): Pane | null {
  return visible.find((pane) => pane !== 'item') ?? null;
}

// What a close request ("dock-popup") for a window label does: only a pane window docks, and while
// tiled its pane is hidden first so the others keep their windows. Reader windows close themselves.
export type DockRequest = { kind: 'ignore' } | { kind: 'dock' } | { kind: 'hideAndDock'; pane: Pane };

// A pane window the page has not recorded yet (still opening) docks too, so the back end dismisses it.
export function dockRequest(
  label: string,
  popups: readonly Pick<PanelWindow, 'label' | 'pane'>[],
  tiled: boolean,
): DockRequest {
  if (!label.startsWith('pane-')) return { kind: 'ignore' };
  const popup = popups.find((candidate) => candidate.label === label);
  return tiled && popup ? { kind: 'hideAndDock', pane: popup.pane } : { kind: 'dock' };
}

const copyMark = 'data-ampora-copy';

// Mirrors the main page's stylesheets and root attributes into a panel window.
export function mirrorStyles(target: Document, source: Document = document): void {
  for (const old of Array.from(target.head.querySelectorAll(`[${copyMark}]`))) old.remove();
  for (const node of Array.from(source.head.querySelectorAll('link[rel="stylesheet"], style'))) {
    const copy = node.cloneNode(true) as Element;
    copy.setAttribute(copyMark, 'true');
    target.head.appendChild(copy);
  }
  for (const attribute of Array.from(source.documentElement.attributes))
    target.documentElement.setAttribute(attribute.name, attribute.value);
}

// Waits for the window to show /panel.html, then gives it the main page's styles, the title and
// a body of a mount and a footer.
export async function preparePanelWindow(view: Window, label: string, pane: Pane, title: string): Promise<PanelWindow> {
  const start = Date.now();
  for (;;) {
    if (view.closed || Date.now() - start > 5000) throw new Error(windowMessages.didNotOpen);
    try {
      if (view.location.pathname === '/panel.html' && view.document.body) break;
    } catch {
      // Still on the opener's blank document.
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  const doc = view.document;
  mirrorStyles(doc);
  doc.title = title;
  const shell = doc.createElement('div');
  shell.className = 'app-shell detached-shell';
  const mount = doc.createElement('main');
  mount.className = 'workspace-slot detached-content';
  const footer = doc.createElement('footer');
  footer.className = 'workspace-footer pane-toggles';
  shell.append(mount, footer);
  doc.body.replaceChildren(shell);
  return { label, pane, view, doc, mount, footer };
}

// Command or Control with "+" (no Alt) asks the back end to zoom every window in.
export function isZoomInKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key === '+' && !event.defaultPrevented;
}

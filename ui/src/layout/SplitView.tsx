// Renders the layout tree: nested splits with draggable dividers, each leaf a slot that takes its
// pane's host element. Hidden children take no space; a divider shows only between two shown children.
// The tree is first fitted to the space it has (pane-fit): too narrow, panes stack; too short, the
// panes with nothing to show and then the least recently used fold to their headers, and a press or
// focus in a folded pane opens it again. The Data Canvas keeps the height its controls and view need.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { fitPanes, paneMinimum, whollyFolded, type Minimums, type Size } from './pane-fit';
import { panes, paneTitles, type Pane } from './panes';
import type { PaneHosts } from './pane-hosts';
import { assumedLength, fittedShare } from './split-limits';
import { isSplit, leaves, sizeKey, type LayoutNode, type Split } from './tree';
import { useCanvasMinimum } from './use-canvas-minimum';

type Props = {
  tree: LayoutNode;
  shown: Record<Pane, boolean>;
  sizes: Record<string, number>;
  hosts: PaneHosts;
  // Panes whose host lives in a pane window: their slot stays empty.
  away?: Record<Pane, boolean>;
  onResize: (key: string, percent: number) => void;
  // The pane last shown on purpose (a selection, a toggle): it counts as just used.
  lastShown?: { pane: Pane; serial: number };
  // Panes that have nothing to show: they fold first.
  empty?: readonly Pane[];
};

type NodeProps = Props & { folded: readonly Pane[]; minimum: Minimums };

export function SplitView(props: Props) {
  const root = useRef<HTMLDivElement>(null);
  const [space, setSpace] = useState<Size>({ width: 0, height: 0 });
  // Panes by their last use, most recent first.
  const [recent, setRecent] = useState<Pane[]>([...panes]);
  const markUsed = (pane: Pane) =>
    setRecent((now) => (now[0] === pane ? now : [pane, ...now.filter((entry) => entry !== pane)]));

  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const measure = () =>
      setSpace((now) =>
        now.width === element.clientWidth && now.height === element.clientHeight
          ? now
          : { width: element.clientWidth, height: element.clientHeight },
      );
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // A pane shown with nothing to show does not count as used until the person works in it.
  const empty = useRef(props.empty);
  empty.current = props.empty;
  const { lastShown } = props;
  useEffect(() => {
    if (lastShown && !empty.current?.includes(lastShown.pane)) markUsed(lastShown.pane);
  }, [lastShown]);

  // A preview or chart that comes to show something (a file opened, an item previewed) counts as
  // used; the Deliverables list filling as the library loads does not.
  const emptyBefore = useRef(props.empty);
  useEffect(() => {
    for (const pane of ['item', 'visualization'] as const)
      if (emptyBefore.current?.includes(pane) && !props.empty?.includes(pane)) markUsed(pane);
    emptyBefore.current = props.empty;
  }, [props.empty]);

  // A pane that has just appeared counts as used, unless a new arrangement brought it: the person
  // chose the arrangement, not to work in each pane it shows.
  const arrangement = JSON.stringify(props.tree);
  const before = useRef({ shown: props.shown, arrangement });
  useEffect(() => {
    if (arrangement === before.current.arrangement)
      for (const pane of panes)
        if (props.shown[pane] && !before.current.shown[pane] && !empty.current?.includes(pane)) markUsed(pane);
    before.current = { shown: props.shown, arrangement };
  }, [props.shown, arrangement]);

  // The panes' contents are portals rendered elsewhere, so their events are caught in the DOM.
  useEffect(() => {
    const element = root.current;
    if (!element) return;
    const used = (event: Event) => {
      const slot = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-slot]') : null;
      if (slot?.dataset.slot) markUsed(slot.dataset.slot as Pane);
    };
    element.addEventListener('pointerdown', used, true);
    element.addEventListener('focusin', used, true);
    return () => {
      element.removeEventListener('pointerdown', used, true);
      element.removeEventListener('focusin', used, true);
    };
  }, []);

  const canvasHeight = useCanvasMinimum(
    props.hosts.canvas,
    `${panes.filter((pane) => props.shown[pane]).join()} ${space.width}x${space.height}`,
  );
  const minimum = useMemo(
    () => ({
      ...paneMinimum,
      canvas: { ...paneMinimum.canvas, height: Math.max(paneMinimum.canvas.height, canvasHeight ?? 0) },
    }),
    [canvasHeight],
  );
  const fitted = fitPanes(props.tree, props.shown, space, recent, { minimum, empty: props.empty });
  return (
    <div className="workspace-split-root" ref={root}>
      {fitted.tree ? <Node {...props} folded={fitted.folded} minimum={minimum} node={fitted.tree} /> : null}
    </div>
  );
}

// The fitted tree holds only shown panes.
function Node(props: NodeProps & { node: LayoutNode }) {
  const { node, folded } = props;
  if (!isSplit(node))
    return (
      <Slot pane={node} host={props.hosts[node]} away={props.away?.[node] ?? false} folded={folded.includes(node)} />
    );
  if (node.axis === 'horizontal' && whollyFolded(node, folded)) {
    // Folded headers lined up in a row share its width.
    return (
      <div className="workspace-split workspace-split-horizontal workspace-split-folding" data-split={node.split}>
        {leaves(node).map((pane) => (
          <div key={pane} className="workspace-split-child">
            <Node {...props} node={pane} />
          </div>
        ))}
      </div>
    );
  }
  const foldedChildren = [node.first, node.second].filter((child) => whollyFolded(child, folded));
  if (foldedChildren.length > 0) {
    // A header strip keeps its own height; the other child takes the rest, with no divider to drag.
    return (
      <div className="workspace-split workspace-split-vertical workspace-split-folding" data-split={node.split}>
        {[node.first, node.second].map((child, index) => (
          <div key={index} className={`workspace-split-child${foldedChildren.includes(child) ? ' is-folded' : ''}`}>
            <Node {...props} node={child} />
          </div>
        ))}
      </div>
    );
  }
  return <SplitPair {...props} split={node} />;
}

function Slot({ pane, host, away, folded }: { pane: Pane; host: HTMLElement; away: boolean; folded: boolean }) {
  const anchor = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = anchor.current;
    if (!element || away) return;
    element.appendChild(host);
    return () => {
      if (host.parentNode === element) element.removeChild(host);
    };
  }, [host, away]);
  return (
    <div
      className="workspace-slot"
      data-slot={pane}
      data-folded={folded ? '' : undefined}
      title={folded ? `${paneTitles[pane]} is folded to make room. Click to open it.` : undefined}
      ref={anchor}
    />
  );
}

function titles(node: LayoutNode, shown: Record<Pane, boolean>): string {
  return leaves(node)
    .filter((pane) => shown[pane])
    .map((pane) => paneTitles[pane])
    .join(' and ');
}

function SplitPair(props: NodeProps & { split: Split }) {
  const { split, shown, sizes, onResize, folded, minimum } = props;
  const key = sizeKey(split);
  const container = useRef<HTMLDivElement>(null);
  const [length, setLength] = useState(0);
  const horizontal = split.axis === 'horizontal';
  const wanted = sizes[key] ?? split.percent;
  const [share, setShare] = useState(() => fittedShare(wanted, split, assumedLength, folded, minimum));
  const dragging = useRef<{ pointer: number; start: number; origin: number } | null>(null);

  useLayoutEffect(() => {
    const element = container.current;
    if (!element) return;
    const measure = () => setLength(horizontal ? element.clientWidth : element.clientHeight);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [horizontal]);

  // Follow the stored size and the limits that the measured length implies, on the next frame.
  useEffect(() => {
    if (dragging.current) return;
    const target = fittedShare(wanted, split, length, folded, minimum);
    if (Math.abs(target - share) <= 0.01) return;
    const frame = requestAnimationFrame(() => setShare(target));
    return () => cancelAnimationFrame(frame);
  }, [wanted, length, split, folded, minimum, share]);

  const limit = (value: number) => fittedShare(value, split, length, folded, minimum);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    dragging.current = { pointer: event.pointerId, start: horizontal ? event.clientX : event.clientY, origin: share };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const drag = dragging.current;
    if (!drag || drag.pointer !== event.pointerId) return;
    const total = length > 0 ? length : assumedLength;
    const moved = (horizontal ? event.clientX : event.clientY) - drag.start;
    setShare(limit(drag.origin + (moved / total) * 100));
  };
  const onPointerEnd = (event: PointerEvent<HTMLDivElement>, keep: boolean) => {
    const drag = dragging.current;
    if (!drag || drag.pointer !== event.pointerId) return;
    dragging.current = null;
    if (keep) onResize(key, share);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? 10 : 2;
    const keys: Record<string, number> = horizontal
      ? { ArrowLeft: -step, ArrowRight: step }
      : { ArrowUp: -step, ArrowDown: step };
    let next: number | undefined = keys[event.key] === undefined ? undefined : share + keys[event.key];
    if (event.key === 'Home') next = 0;
    if (event.key === 'End') next = 100;
    if (next === undefined) return;
    event.preventDefault();
    const value = limit(next);
    setShare(value);
    onResize(key, value);
  };

  const label = `Resize ${titles(split.first, shown)} and ${titles(split.second, shown)}`;
  return (
    <div ref={container} className={`workspace-split workspace-split-${split.axis}`} data-split={split.split}>
      <div className="workspace-split-child" style={{ flexGrow: share }}>
        <Node {...props} node={split.first} />
      </div>
      <div
        className="workspace-divider"
        role="separator"
        tabIndex={0}
        aria-label={label}
        title={label}
        aria-orientation={horizontal ? 'vertical' : 'horizontal'}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(share)}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(event) => onPointerEnd(event, true)}
        onPointerCancel={(event) => onPointerEnd(event, false)}
        onKeyDown={onKeyDown}
      />
      <div className="workspace-split-child" style={{ flexGrow: 100 - share }}>
        <Node {...props} node={split.second} />
      </div>
    </div>
  );
}

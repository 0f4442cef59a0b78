// Renders the layout tree: nested splits with draggable dividers, each leaf a slot that takes its
// pane's host element. Hidden children take no space; a divider shows only between two shown children.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { paneTitles, type Pane } from './panes';
import type { PaneHosts } from './pane-hosts';
import { assumedLength, clampShare } from './split-limits';
import { isSplit, leaves, sizeKey, type LayoutNode, type Split } from './tree';

type Props = {
  tree: LayoutNode;
  shown: Record<Pane, boolean>;
  sizes: Record<string, number>;
  hosts: PaneHosts;
  onResize: (key: string, percent: number) => void;
};

function isShown(node: LayoutNode, shown: Record<Pane, boolean>): boolean {
  return isSplit(node) ? isShown(node.first, shown) || isShown(node.second, shown) : shown[node];
}

export function SplitView(props: Props) {
  return (
    <div className="workspace-split-root">
      {isShown(props.tree, props.shown) ? <Node {...props} node={props.tree} /> : null}
    </div>
  );
}

function Node(props: Props & { node: LayoutNode }) {
  const { node } = props;
  if (!isSplit(node)) return <Slot pane={node} host={props.hosts[node]} />;
  const first = isShown(node.first, props.shown);
  const second = isShown(node.second, props.shown);
  if (first && second) return <SplitPair {...props} split={node} />;
  return <Node {...props} node={first ? node.first : node.second} />;
}

function Slot({ pane, host }: { pane: Pane; host: HTMLElement }) {
  const anchor = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = anchor.current;
    if (!element) return;
    element.appendChild(host);
    return () => {
      if (host.parentNode === element) element.removeChild(host);
    };
  }, [host]);
  return <div className="workspace-slot" data-slot={pane} ref={anchor} />;
}

function titles(node: LayoutNode, shown: Record<Pane, boolean>): string {
  return leaves(node)
    .filter((pane) => shown[pane])
    .map((pane) => paneTitles[pane])
    .join(' and ');
}

function SplitPair(props: Props & { split: Split }) {
  const { split, shown, sizes, onResize } = props;
  const key = sizeKey(split);
  const container = useRef<HTMLDivElement>(null);
  const [length, setLength] = useState(0);
  const horizontal = split.axis === 'horizontal';
  const wanted = sizes[key] ?? split.percent;
  const [share, setShare] = useState(() => clampShare(wanted, split.first, split.second, split.axis, assumedLength));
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
    const target = clampShare(wanted, split.first, split.second, split.axis, length);
    if (Math.abs(target - share) <= 0.01) return;
    const frame = requestAnimationFrame(() => setShare(target));
    return () => cancelAnimationFrame(frame);
  }, [wanted, length, split.first, split.second, split.axis, share]);

  const limit = (value: number) => clampShare(value, split.first, split.second, split.axis, length);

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
    const keys: Record<string, number> = horizontal ? { ArrowLeft: -step, ArrowRight: step } : { ArrowUp: -step, ArrowDown: step };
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

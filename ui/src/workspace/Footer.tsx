// The footer: the pane toggles, the build label and the "Status" popover with the agent programs' CLI rows.
import { Fragment, useEffect, useState } from 'react';
import { Popover } from '@base-ui/react/popover';
import { Activity, Bot, Boxes, FileText, LayoutGrid, LineChart, Settings } from 'lucide-react';
import { errorText } from '../lib/errors';
import { useFocusClosing } from '../lib/use-focus-closing';
import { library, useLibrarySnapshot } from '../library/library';
import { unavailableProjectPrefix, type LibrarySnapshot } from '../library/schema';
import { panes, paneTitles, type Pane } from '../layout/panes';
import { CliStatusRow } from '../settings/CliStatusRow';

const paneIcons: Record<Pane, typeof Activity> = {
  canvas: LayoutGrid,
  item: FileText,
  chat: Bot,
  deliverables: Boxes,
  visualization: LineChart,
};

type Props = {
  listed: Record<Pane, boolean>;
  shown: Record<Pane, boolean>;
  disabled: Record<Pane, boolean>;
  onToggle: (pane: Pane) => void;
  buildLabel: string;
  countries: string;
  captureLine: string;
  desktop: boolean;
  onSettings: () => void;
  // The review link, while the inventory has pending changes.
  review: { count: number; onReview: () => void } | null;
  // The Break or Combine button (desktop mode only).
  windows: {
    detached: boolean;
    busy: boolean;
    visibleCount: number;
    onBreak: () => void;
    onCombine: () => void;
  } | null;
};

function breakLabel(windows: NonNullable<Props['windows']>): string {
  if (windows.detached) return 'Combine panels in one window';
  return windows.visibleCount < 2 ? 'Show two panels to break into windows' : 'Break visible panels into windows';
}

export function Footer(props: Props) {
  return (
    <footer className="workspace-footer">
      {props.review ? (
        <button
          type="button"
          className="bar-button footer-review"
          title="Review pending infrastructure changes"
          onClick={props.review.onReview}
        >
          Review {props.review.count} {props.review.count === 1 ? 'change' : 'changes'}
        </button>
      ) : null}
      <button
        type="button"
        className="bar-icon footer-settings"
        aria-label="Settings"
        title="Open settings"
        onClick={props.onSettings}
      >
        <Settings size={14} aria-hidden="true" />
      </button>
      <div className="pane-toggles" role="group" aria-label="Panel visibility">
        {panes
          .filter((pane) => props.listed[pane])
          .map((pane) => {
            const Icon = paneIcons[pane];
            const label = `${props.shown[pane] ? 'Collapse' : 'Show'} ${paneTitles[pane]}`;
            return (
              <button
                key={pane}
                id={`pane-toggle-${pane}`}
                type="button"
                className="pane-toggle"
                aria-label={label}
                title={label}
                aria-controls={`panel-content-${pane}`}
                aria-pressed={props.shown[pane]}
                disabled={props.disabled[pane]}
                onClick={() => props.onToggle(pane)}
              >
                <Icon size={14} aria-hidden="true" />
              </button>
            );
          })}
        {props.windows ? (
          <button
            type="button"
            className="bar-button pane-break"
            aria-label={breakLabel(props.windows)}
            title={breakLabel(props.windows)}
            disabled={props.windows.busy || (!props.windows.detached && props.windows.visibleCount < 2)}
            onClick={props.windows.detached ? props.windows.onCombine : props.windows.onBreak}
          >
            {props.windows.detached ? 'Combine' : 'Break'}
          </button>
        ) : null}
      </div>
      <span className="workspace-build bar-label">{props.buildLabel}</span>
      <StatusPopover countries={props.countries} captureLine={props.captureLine} desktop={props.desktop} />
    </footer>
  );
}

function StatusPopover({
  countries,
  captureLine,
  desktop,
}: {
  countries: string;
  captureLine: string;
  desktop: boolean;
}) {
  const status = useFocusClosing();
  const { open } = status;
  return (
    <Popover.Root open={open} onOpenChange={status.setOpen}>
      <Popover.Trigger
        openOnHover
        delay={180}
        closeDelay={150}
        className="bar-button system-status-trigger"
        {...status.part}
      >
        <Activity size={13} aria-hidden="true" />
        <span className="bar-label">Status</span>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner side="top" align="end" sideOffset={6} className="popover-positioner">
          <Popover.Popup className="popover-popup system-status" {...status.part}>
            <Popover.Title className="system-status-title bar-label">System status</Popover.Title>
            <dl className="system-status-rows">
              <dt>Countries</dt>
              <dd>{countries}</dd>
              <dt>Snapshot</dt>
              <dd>{captureLine || '—'}</dd>
              {desktop ? <LibraryStatus open={open} /> : null}
            </dl>
            <CliStatusRow label="Claude Code" provider="claude" />
            <CliStatusRow label="Codex" provider="codex" />
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

// The folder library as the page last received it; opening the popover asks for a fresh copy.
function LibraryStatus({ open }: { open: boolean }) {
  const snapshot = useLibrarySnapshot();
  const [error, setError] = useState('');
  useEffect(() => {
    if (!open) return;
    let current = true;
    library.reload().then(
      () => current && setError(''),
      (failure) => current && setError(errorText(failure)),
    );
    return () => {
      current = false;
    };
  }, [open]);
  return (
    <>
      <dt>Library</dt>
      <dd className="system-status-library">
        {snapshot ? (
          <>
            <span className="system-status-root" title={snapshot.root}>
              <PathText path={snapshot.root} />
            </span>
            <span>
              {count(snapshot.projects.length, 'project', 'projects')} · {count(snapshot.items.length, 'item', 'items')}
            </span>
            {projectNotices(snapshot).map(([key, notice]) => (
              <span key={key} role="status" className="system-status-notice">
                {notice}
              </span>
            ))}
          </>
        ) : error ? null : (
          <span>Loading…</span>
        )}
        {error ? (
          <span role="alert" className="system-status-error">
            {error}
          </span>
        ) : null}
      </dd>
    </>
  );
}

// A folder path that wraps only after a "/", never inside a name at its hyphens.
function PathText({ path }: { path: string }) {
  const parts = path.split(/(?<=\/)/);
  return parts.map((part, at) => (
    <Fragment key={at}>
      <span className="system-status-root-part">{part}</span>
      {at < parts.length - 1 ? <wbr /> : null}
    </Fragment>
  ));
}

// What the back end did about a project's own files: a damaged index it set aside, under the project's
// id, or a project it could not open and left out of the lists, under a key of its own.
function projectNotices(snapshot: LibrarySnapshot): [string, string][] {
  const listed = snapshot.projects.flatMap((project): [string, string][] => {
    const notice = snapshot.issues[project.id];
    return notice ? [[project.id, notice]] : [];
  });
  const unavailable = Object.entries(snapshot.issues).filter(([key]) => key.startsWith(unavailableProjectPrefix));
  return [...listed, ...unavailable];
}

function count(n: number, one: string, more: string): string {
  return `${n} ${n === 1 ? one : more}`;
}

// One library item in the Item Preview pane or a reader window: badge, title, then the item shown by
// its kind, and the button that reveals its file.
import { lazy, Suspense, useState } from 'react';
import { Pin } from 'lucide-react';
import { errorText } from '../lib/errors';
import { library } from '../library/library';
import type { LibraryItem } from '../library/schema';
import { CitedReadings } from '../readings/CitedReadings';
import { SourceView } from '../readers/SourceView';
import { kindBadge } from './kind-badge';
import { deliverableExtension } from './sandboxed-document';
import { SandboxedDocument } from './SandboxedDocument';

const SheetDeliverableViewer = lazy(() =>
  import('../readers/WorkbookViewer').then((module) => ({ default: module.SheetDeliverableViewer })),
);

// The Markdown tool chain loads with the first note shown.
const NoteRenderer = lazy(() => import('../notes/NoteRenderer').then((module) => ({ default: module.NoteRenderer })));

export type ItemPreviewProps = {
  item: LibraryItem;
  revision: string | null;
  path: string | undefined;
  issue: string | undefined;
  pinned: boolean;
  onPin?: () => void;
};

const noteExtensions = ['md', 'mdx', 'markdown', 'note'];

// Markdown deliverables and Markdown sources both show as notes.
const renderNote = (markdown: string) => (
  <Suspense fallback={null}>
    <NoteRenderer markdown={markdown} />
  </Suspense>
);

export const revealLabel = 'Show in folder';

function Body({ item, revision, path, issue }: ItemPreviewProps) {
  if (issue) {
    return (
      <p className="item-preview-issue" role="alert">
        {issue}
      </p>
    );
  }
  if (item.kind === 'deliverable') {
    const extension = deliverableExtension(path, item.format);
    if (['htm', 'html', 'svg'].includes(extension)) {
      const kind = extension === 'svg' ? 'svg' : 'html';
      return (
        <>
          <SandboxedDocument id={item.id} title={item.title} kind={kind} body={item.body} revision={revision} />
          {kind === 'html' ? <CitedReadings html={item.body} sources={item.sources} project={item.project} /> : null}
        </>
      );
    }
    if (noteExtensions.includes(extension)) return renderNote(item.body);
    if (item.format === 'Sheet') {
      return (
        <Suspense fallback={null}>
          <SheetDeliverableViewer item={item} />
        </Suspense>
      );
    }
  }
  return <SourceView item={item} revision={revision} renderMarkdown={renderNote} />;
}

function Location({ id, path }: { id: string; path: string }) {
  const [failure, setFailure] = useState('');
  const reveal = () => {
    setFailure('');
    let expectedRoot: string;
    try {
      expectedRoot = library.currentRoot();
    } catch (error) {
      setFailure(errorText(error));
      return;
    }
    library.openOriginal(id, 'reveal', expectedRoot).catch((error: unknown) => setFailure(errorText(error)));
  };
  return (
    <footer className="item-preview-footer">
      <button
        type="button"
        className="item-location bar-button"
        title={`${revealLabel} · ${path}`}
        aria-label={`${revealLabel}: ${path}`}
        onClick={reveal}
      >
        {path}
      </button>
      {failure ? (
        <p className="item-preview-issue" role="alert">
          {failure}
        </p>
      ) : null}
    </footer>
  );
}

export function ItemPreview(props: ItemPreviewProps) {
  const { item, path, pinned, onPin } = props;
  const badge = kindBadge(item);
  return (
    <section className="item-preview-item" aria-label={`Item Preview — ${item.title}`}>
      <header className="item-preview-header">
        {pinned ? (
          <span className="item-pinned" aria-label="Pinned preview" title="Pinned preview">
            <Pin size={13} aria-hidden="true" />
          </span>
        ) : onPin ? (
          <button
            type="button"
            className="bar-icon"
            aria-label={`Pin ${item.title} in a new window`}
            title="Pin in a new window"
            onClick={onPin}
          >
            <Pin size={13} aria-hidden="true" />
          </button>
        ) : null}
        <span className={`record-badge ${badge.className}`} title={badge.title}>
          {badge.text}
        </span>
        <h3 className="item-preview-title">{item.title}</h3>
        <span className="debug-id">{item.id}</span>
      </header>
      <div className="item-preview-body">
        <Body {...props} />
      </div>
      {path ? <Location id={item.id} path={path} /> : null}
    </section>
  );
}

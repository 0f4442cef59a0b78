// The source view: loads an item's original and shows it in the viewer for its format, falling back
// to the saved excerpt when the original cannot be shown.
import { lazy, Suspense, useEffect, useState } from 'react';
import { library } from '../library/library';
import type { LibraryItem } from '../library/schema';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { sourceTexts, viewerFor } from './source-format';
import { TextSource, type MarkdownRenderer } from './TextSource';
import './readers.css';

const PdfReader = lazy(() => import('./PdfReader').then((module) => ({ default: module.PdfReader })));
const WorkbookViewer = lazy(() => import('./WorkbookViewer').then((module) => ({ default: module.WorkbookViewer })));

export type SourceViewProps = {
  item: LibraryItem;
  revision: string | null;
  // A page to show first (PDF), and what the reader reports back.
  pageRequest?: number | null;
  onPage?: (page: number) => void;
  onPageCount?: (count: number) => void;
  // Renders a Markdown original as a note; without it Markdown shows as its source text.
  renderMarkdown?: MarkdownRenderer;
};

type Original = { state: 'loading' } | { state: 'failed' } | { state: 'missing' } | { state: 'ready'; file: File };

export function SourceView({
  item,
  revision,
  pageRequest = null,
  onPage,
  onPageCount,
  renderMarkdown,
}: SourceViewProps) {
  const [original, setOriginal] = useState<Original>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    setOriginal({ state: 'loading' });
    library.readOriginal(item.id).then(
      (file) => live && setOriginal(file ? { state: 'ready', file } : { state: 'missing' }),
      () => live && setOriginal({ state: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, [item.id, revision]);

  if (original.state === 'loading') return <ReaderNote text={sourceTexts.opening} />;
  if (original.state !== 'ready') {
    if (item.kind === 'source' && item.origin === 'Pasted text')
      return <pre className="text-source-body">{item.body}</pre>;
    return (
      <ExcerptView
        reason={original.state === 'failed' ? sourceTexts.storageFailed : sourceTexts.unavailable}
        body={item.body}
      />
    );
  }
  const format = item.kind === 'chat' ? '' : item.format;
  const viewer = viewerFor(format, original.file.type);
  switch (viewer.kind) {
    case 'pdf':
      return (
        <Suspense fallback={<ReaderNote text={sourceTexts.openingPdf} />}>
          <PdfReader
            item={item}
            revision={revision}
            file={original.file}
            pageRequest={pageRequest}
            onPage={onPage}
            onPageCount={onPageCount}
          />
        </Suspense>
      );
    case 'workbook':
      return (
        <Suspense fallback={<ReaderNote text={sourceTexts.openingWorkbook} />}>
          <WorkbookViewer item={item} file={original.file} csv={viewer.csv} />
        </Suspense>
      );
    case 'text':
      return (
        <TextSource
          key={`${item.id} ${revision}`}
          file={original.file}
          body={item.body}
          markdown={viewer.markdown ? (renderMarkdown ?? null) : null}
        />
      );
    case 'none':
      return <ExcerptView reason={sourceTexts.noPreview} body={item.body} />;
  }
}

// The PDF reader: continuous pages drawn near the view, a page number that survives reopening, and
// with a text file key the text index, local recognition and Find in PDF.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { desktopMode } from '../bridge/bridge';
import { library } from '../library/library';
import type { LibraryItem } from '../library/schema';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { openPdf, type PDFDocumentProxy } from './pdf-document';
import { clampPage, slotAt, storedPage, typedPage } from './pdf-layout';
import { PdfFind } from './PdfFind';
import { PdfPage } from './PdfPage';
import { PdfTextTools } from './PdfTextTools';
import { sourceTexts } from './source-format';
import { keyApplies, sha256Hex, type TextFileKey } from './text-file-key';
import { usePdfTextIndex } from './use-pdf-text-index';
import type { Match } from './pdf-find';

// The page to show first, and what the reader reports back to its caller.
type PageLink = {
  pageRequest: number | null;
  onPage?: (page: number) => void;
  onPageCount?: (count: number) => void;
};

type Props = PageLink & { item: LibraryItem; revision: string | null; file: File };

type Opened =
  | { state: 'loading' }
  | { state: 'failed' }
  | { state: 'ready'; doc: PDFDocumentProxy; key: TextFileKey | null; ratio: number };

const gap = 12;

export function PdfReader({ item, revision, file, pageRequest, onPage, onPageCount }: Props) {
  const [opened, setOpened] = useState<Opened>({ state: 'loading' });
  const { id, kind } = item;

  useEffect(() => {
    let live = true;
    let destroy: (() => Promise<void>) | null = null;
    setOpened({ state: 'loading' });
    (async () => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const root = library.snapshot?.root ?? null;
      const key = keyApplies({ id, kind }, desktopMode, root, revision)
        ? { id, expectedRoot: root!, revision: revision!, digest: await sha256Hex(bytes) }
        : null;
      const task = openPdf(bytes);
      destroy = task.destroy;
      const doc = await task.promise;
      const first = await doc.getPage(1);
      const viewport = first.getViewport({ scale: 1 });
      if (live) setOpened({ state: 'ready', doc, key, ratio: viewport.height / viewport.width });
    })().catch(() => live && setOpened({ state: 'failed' }));
    return () => {
      live = false;
      destroy?.().catch(() => undefined);
    };
  }, [file, id, kind, revision]);

  if (opened.state === 'loading') return <ReaderNote text={sourceTexts.openingPdf} />;
  if (opened.state === 'failed') return <ExcerptView reason={sourceTexts.pdfFailed} body={item.body} />;
  return (
    <PdfPages
      key={opened.doc.fingerprints.join()}
      itemId={item.id}
      doc={opened.doc}
      textKey={opened.key}
      firstRatio={opened.ratio}
      pageRequest={pageRequest}
      onPage={onPage}
      onPageCount={onPageCount}
    />
  );
}

type PagesProps = PageLink & { itemId: string; doc: PDFDocumentProxy; textKey: TextFileKey | null; firstRatio: number };

function PdfPages({ itemId, doc, textKey, firstRatio, pageRequest, onPage, onPageCount }: PagesProps) {
  const count = doc.numPages;
  const scroller = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [ratios, setRatios] = useState<Map<number, number>>(() => new Map());
  const [view, setView] = useState({ current: 1, last: 1 });
  const [failed, setFailed] = useState<Set<number>>(() => new Set());
  const [pageField, setPageField] = useState('1');
  const [jump, setJump] = useState<{ page: number; box: Match['box'] | null } | null>(null);
  const [mark, setMark] = useState<{ page: number; box: Match['box'] } | null>(null);
  const anchor = useRef({ page: 1, fraction: 0 });
  const laidOut = useRef<{ width: number; tops: number[] } | null>(null);
  const index = usePdfTextIndex(doc, textKey, count);

  const heights = useMemo(
    () => Array.from({ length: count }, (_, at) => Math.max(1, Math.round(width * (ratios.get(at + 1) ?? firstRatio)))),
    [count, width, ratios, firstRatio],
  );
  const tops = useMemo(() => {
    const result: number[] = [];
    let y = gap;
    for (const height of heights) {
      result.push(y);
      y += height + gap;
    }
    return result;
  }, [heights]);
  const total = count > 0 ? tops[count - 1] + heights[count - 1] : 0;

  // The caller hears of the page count once per document and of every page change.
  const report = useRef({ onPage, onPageCount });
  report.current = { onPage, onPageCount };
  useEffect(() => report.current.onPageCount?.(count), [count]);

  const track = useCallback(() => {
    const element = scroller.current;
    if (!element || tops.length === 0) return;
    const y = element.scrollTop;
    const current = slotAt(tops, y + 1) + 1;
    const last = Math.max(current, slotAt(tops, y + element.clientHeight - 1) + 1);
    anchor.current = {
      page: current,
      fraction: Math.min(1, Math.max(0, (y - tops[current - 1]) / heights[current - 1])),
    };
    setView((now) => (now.current === current && now.last === last ? now : { current, last }));
  }, [tops, heights]);

  // Keep the place when the layout changes: the same page and fraction after a change of width,
  // else the current page's top where it was, so slots growing above it do not move the view.
  useLayoutEffect(() => {
    const element = scroller.current;
    const previous = laidOut.current;
    laidOut.current = { width, tops };
    if (!element || !previous || width === 0) return;
    const { page, fraction } = anchor.current;
    if (previous.width !== width) element.scrollTop = tops[page - 1] + fraction * heights[page - 1];
    else if (previous.tops[page - 1] !== tops[page - 1]) element.scrollTop += tops[page - 1] - previous.tops[page - 1];
    track();
  }, [width, tops, heights, track]);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setWidth(Math.floor(element.clientWidth - 2 * gap)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // The first page shown: the request, else the last page stored before this reader wrote its own.
  const [stored] = useState(() => storedPage(readLocal(storageKeys.pdfPage(itemId))));
  const started = useRef(false);
  useEffect(() => {
    if (width <= 0) return;
    if (!started.current || pageRequest !== null) {
      started.current = true;
      setJump({ page: clampPage(pageRequest ?? stored, count), box: null });
    }
  }, [width, pageRequest, stored, count]);

  // Jumps wait for the page's own shape, then place the page (or the marked line) in view.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!jump || !element || width <= 0) return;
    const at = jump.page - 1;
    if (jump.box) {
      const middle = tops[at] + (jump.box[1] + jump.box[3] / 2) * heights[at];
      element.scrollTop = Math.max(0, middle - element.clientHeight / 2);
    } else {
      element.scrollTop = tops[at];
    }
    track();
    if (ratios.has(jump.page)) setJump(null);
  }, [jump, tops, heights, width, ratios, track]);

  const currentPage = view.current;
  useEffect(() => {
    if (!started.current) return;
    writeLocal(storageKeys.pdfPage(itemId), String(currentPage));
    setPageField(String(currentPage));
    report.current.onPage?.(currentPage);
  }, [currentPage, itemId]);

  const onRatio = useCallback((number: number, ratio: number) => {
    setRatios((now) => (now.get(number) === ratio ? now : new Map(now).set(number, ratio)));
  }, []);
  const onFailed = useCallback((number: number) => setFailed((now) => new Set(now).add(number)), []);

  const goTo = (page: number) => setJump({ page: clampPage(page, count), box: null });
  const applyField = () => {
    const page = typedPage(pageField, count);
    if (page === null) setPageField(String(view.current));
    else goTo(page);
  };
  const showMatch = useCallback((match: Match) => {
    setMark({ page: match.page, box: match.box });
    setJump({ page: match.page, box: match.box });
  }, []);

  const first = Math.max(1, view.current - 1);
  const lastDrawn = Math.min(count, view.last + 1);

  return (
    <div className="pdf-reader">
      <div className="pdf-toolbar">
        <button
          type="button"
          className="bar-button"
          onClick={() => goTo(view.current - 1)}
          disabled={view.current <= 1}
        >
          Previous page
        </button>
        <form
          className="pdf-page-form"
          onSubmit={(event) => {
            event.preventDefault();
            applyField();
          }}
        >
          <label>
            Page{' '}
            <input
              className="pdf-page-field"
              inputMode="numeric"
              value={pageField}
              onChange={(event) => setPageField(event.target.value)}
              onBlur={applyField}
            />
          </label>
          <span> of {count}</span>
          <button type="submit" className="bar-button">
            Go
          </button>
        </form>
        <button
          type="button"
          className="bar-button"
          onClick={() => goTo(view.current + 1)}
          disabled={view.current >= count}
        >
          Next page
        </button>
      </div>
      {textKey ? (
        <>
          <PdfTextTools index={index} count={count} />
          <PdfFind
            pages={index.state.pages}
            complete={index.state.ready && index.state.pages.size >= count}
            onShow={showMatch}
          />
        </>
      ) : null}
      <div className="pdf-scroll" ref={scroller} onScroll={track}>
        <div className="pdf-column" style={{ height: total + gap }}>
          {heights.map((height, at) => {
            const number = at + 1;
            const entry = index.state.pages.get(number);
            return (
              <PdfPage
                key={number}
                doc={doc}
                number={number}
                top={tops[at]}
                width={width}
                height={height}
                drawn={number >= first && number <= lastDrawn}
                failed={failed.has(number)}
                recognised={entry?.method === 'ocr' ? entry.lines : null}
                mark={mark?.page === number ? mark.box : null}
                onRatio={onRatio}
                onFailed={onFailed}
              />
            );
          })}
        </div>
      </div>
    </div>
  );
}

// The workbook viewer: an XLSX or CSV original converted off the main thread, or a sheet deliverable's
// saved workbook, shown read-only in the spreadsheet grid of the window that shows it.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { LibraryItem } from '../library/schema';
import { convertOriginal } from './convert-original';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { loadSheetRuntime } from './sheet-loader';
import { sheetBody } from './sheet-body';
import { sourceTexts } from './source-format';
import type { SelectedCell } from './univer-sheet';

type Shown = 'loading' | 'failed' | 'ready';

// The grid for a workbook `load` gives; `failed` is shown instead when it cannot be loaded or drawn.
function WorkbookGrid({ load, failed }: { load: () => Promise<unknown>; failed: ReactNode }) {
  const host = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState<Shown>('loading');
  const [cell, setCell] = useState<SelectedCell | null>(null);

  useEffect(() => {
    const element = host.current;
    const view = element?.ownerDocument.defaultView;
    if (!element || !view) return;
    let live = true;
    let dispose: (() => void) | null = null;
    let mount: HTMLDivElement | null = null;
    setShown('loading');
    (async () => {
      const render = await loadSheetRuntime(view);
      const workbook = await load();
      if (!live) return;
      mount = element.ownerDocument.createElement('div');
      mount.className = 'sheet-mount';
      element.replaceChildren(mount);
      dispose = render(mount, workbook, (next) => live && setCell(next));
      setShown('ready');
    })().catch(() => live && setShown('failed'));
    return () => {
      live = false;
      dispose?.();
      mount?.remove();
    };
  }, [load]);

  if (shown === 'failed') return failed;
  return (
    <div className="workbook-viewer">
      {shown === 'loading' ? <ReaderNote text={sourceTexts.openingWorkbook} /> : null}
      <div className="workbook-grid" ref={host} />
      <output className="visually-hidden" aria-label="Selected cell">
        {cell ? `${cell.address} ${cell.value}${cell.formula ? ` ${cell.formula}` : ''}` : ''}
      </output>
    </div>
  );
}

export function WorkbookViewer({ item, file, csv }: { item: LibraryItem; file: File; csv: boolean }) {
  const load = useCallback(
    () => convertOriginal(new File([file], item.title, { type: file.type }), csv, item.id),
    [item.id, item.title, file, csv],
  );
  return <WorkbookGrid load={load} failed={<ExcerptView reason={sourceTexts.workbookFailed} body={item.body} />} />;
}

// A sheet deliverable keeps its workbook as its text; one that does not read as a workbook says so.
export function SheetDeliverableViewer({ item }: { item: LibraryItem }) {
  const load = useCallback(async () => sheetBody(item.body), [item.body]);
  return <WorkbookGrid load={load} failed={<ReaderNote text={sourceTexts.sheetFailed} />} />;
}

// The workbook viewer: an XLSX or CSV original converted off the main thread and shown read-only in
// the spreadsheet grid of the window that shows it.
import { useEffect, useRef, useState } from 'react';
import type { LibraryItem } from '../library/schema';
import { convertOriginal } from './convert-original';
import { ExcerptView, ReaderNote } from './ExcerptView';
import { loadSheetRuntime } from './sheet-loader';
import { sourceTexts } from './source-format';
import type { SelectedCell } from './univer-sheet';

type Shown = 'loading' | 'failed' | 'ready';

export function WorkbookViewer({ item, file, csv }: { item: LibraryItem; file: File; csv: boolean }) {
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
      const named = new File([file], item.title, { type: file.type });
      const workbook = await convertOriginal(named, csv, item.id);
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
  }, [item.id, item.title, file, csv]);

  if (shown === 'failed') return <ExcerptView reason={sourceTexts.workbookFailed} body={item.body} />;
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

// The PDF reader's text index: stored page texts loaded from the back end's cache, and the pages
// still missing indexed one by one, from their own text layer or by local text recognition.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, invokeBytes } from '../bridge/bridge';
import { errorText } from '../lib/errors';
import { checkReply } from '../lib/replies';
import type { PDFDocumentProxy } from './pdf-document';
import { recognitionScale } from './pdf-layout';
import {
  emptyIndex,
  nativeLines,
  pdfTextReply,
  recognizedLines,
  type IndexState,
  type PdfPageText,
  type TextRun,
} from './pdf-text';
import type { TextFileKey } from './text-file-key';

export type TextIndex = {
  state: IndexState;
  loadFailed: string;
  retryLoad: () => void;
  recognize: () => void;
  cancel: () => void;
};

class Cancelled extends Error {}

async function pageImage(
  doc: PDFDocumentProxy,
  number: number,
  stop: { cancelled: boolean; render: (() => void) | null },
): Promise<Uint8Array> {
  const page = await doc.getPage(number);
  const base = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: recognitionScale(base.width, base.height) });
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.floor(viewport.width));
  canvas.height = Math.max(1, Math.floor(viewport.height));
  const context = canvas.getContext('2d');
  if (!context) throw new Error('Could not render the page image.');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  const task = page.render({ canvas, canvasContext: context, viewport, background: '#ffffff' });
  stop.render = () => task.cancel();
  try {
    await task.promise;
  } finally {
    stop.render = null;
  }
  if (stop.cancelled) throw new Cancelled();
  const blob = await new Promise<Blob | null>((done) => canvas.toBlob(done, 'image/png'));
  if (!blob) throw new Error('Could not render the page image.');
  return new Uint8Array(await blob.arrayBuffer());
}

async function pageText(
  doc: PDFDocumentProxy,
  number: number,
  stop: { cancelled: boolean; render: (() => void) | null },
): Promise<PdfPageText> {
  const page = await doc.getPage(number);
  const viewport = page.getViewport({ scale: 1 });
  const content = await page.getTextContent();
  const runs = content.items.filter((item): item is TextRun & typeof item => 'str' in item);
  const userUnit = (page as unknown as { userUnit?: number }).userUnit ?? 1;
  const lines = nativeLines(runs, viewport.transform, viewport.width, viewport.height, userUnit);
  if (lines.length > 0) return { number, method: 'native', lines };
  const image = await pageImage(doc, number, stop);
  if (stop.cancelled) throw new Cancelled();
  const recognised = checkReply('recognize_pdf_page', recognizedLines, await invokeBytes('recognize_pdf_page', image));
  return { number, method: 'ocr', lines: recognised };
}

export function usePdfTextIndex(doc: PDFDocumentProxy | null, key: TextFileKey | null, count: number): TextIndex {
  const [state, setState] = useState<IndexState>(emptyIndex);
  const [loadFailed, setLoadFailed] = useState('');
  const [attempt, setAttempt] = useState(0);
  const run = useRef<{ cancelled: boolean; render: (() => void) | null } | null>(null);
  const pages = useRef(new Map<number, PdfPageText>());

  useEffect(() => {
    pages.current = new Map();
    setState(emptyIndex);
    setLoadFailed('');
    if (!doc || !key) return;
    let live = true;
    (async () => {
      let after = 0;
      do {
        const reply = checkReply(
          'library_pdf_text',
          pdfTextReply,
          await invoke('library_pdf_text', { ...key, afterPage: after }),
        );
        for (const page of reply.pages) if (page.number <= count) pages.current.set(page.number, page);
        after = reply.nextAfter ?? 0;
      } while (after > 0 && live);
      if (live) setState({ ...emptyIndex, pages: new Map(pages.current), ready: true });
    })().catch((failure) => live && setLoadFailed(errorText(failure)));
    return () => {
      live = false;
      if (run.current) run.current.cancelled = true;
      run.current?.render?.();
    };
  }, [doc, key, count, attempt]);

  const recognize = useCallback(() => {
    if (!doc || !key || run.current) return;
    const stop = { cancelled: false, render: null as (() => void) | null };
    run.current = stop;
    const failures = new Map<number, string>();
    setState((now) => ({ ...now, running: true, error: '', failures }));
    (async () => {
      let lastError = '';
      for (let number = 1; number <= count && !stop.cancelled; number += 1) {
        if (pages.current.has(number)) continue;
        try {
          const text = await pageText(doc, number, stop);
          if (stop.cancelled) break;
          await invoke('library_save_pdf_page', { ...key, page: text });
          pages.current.set(number, text);
          setState((now) => ({ ...now, pages: new Map(pages.current) }));
        } catch (failure) {
          if (stop.cancelled || failure instanceof Cancelled) break;
          lastError = errorText(failure);
          failures.set(number, lastError);
          setState((now) => ({ ...now, error: lastError, failures: new Map(failures) }));
        }
      }
      if (run.current === stop) run.current = null;
      setState((now) => ({ ...now, running: false }));
    })();
  }, [doc, key, count]);

  const cancel = useCallback(() => {
    const stop = run.current;
    if (!stop) return;
    stop.cancelled = true;
    stop.render?.();
    run.current = null;
    setState((now) => ({ ...now, running: false }));
  }, []);

  return { state, loadFailed, retryLoad: () => setAttempt((now) => now + 1), recognize, cancel };
}

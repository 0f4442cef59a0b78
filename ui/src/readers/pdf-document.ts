// pdf.js, loaded with the reader: its worker from a hashed asset, and documents opened from bytes
// with evaluation, scripting, XFA and the worker's own fetching turned off.
import { getDocument, GlobalWorkerOptions, TextLayer, type PDFDocumentProxy } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { PdfAssetFactory } from './pdf-assets';

GlobalWorkerOptions.workerSrc = workerUrl;

export { TextLayer };
export type { PDFDocumentProxy };

// The base URLs only tell pdf.js that the data exists; the factory answers by file name.
const assetBase = '/pdf-assets/';

export function openPdf(bytes: Uint8Array): { promise: Promise<PDFDocumentProxy>; destroy: () => Promise<void> } {
  const task = getDocument({
    data: bytes,
    isEvalSupported: false,
    enableXfa: false,
    useWorkerFetch: false,
    useSystemFonts: true,
    cMapUrl: assetBase,
    cMapPacked: true,
    standardFontDataUrl: assetBase,
    wasmUrl: assetBase,
    BinaryDataFactory: PdfAssetFactory,
    stopAtErrors: false,
  });
  return { promise: task.promise, destroy: () => task.destroy() };
}

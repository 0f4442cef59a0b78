// convertOriginal: an XLSX or CSV file into a workbook record, converted in a worker that is ended
// when it answers or when its time is up, so a crafted file cannot hang the window.
import type { WorkbookSnapshot } from './workbook-convert';

export const conversionTimeLimit = 20_000;

// What the conversion needs of a worker; tests hand in their own.
export type ConversionWorker = Pick<Worker, 'postMessage' | 'terminate' | 'onmessage' | 'onerror'>;

const spawnWorker = (): ConversionWorker =>
  new Worker(new URL('./convert.worker.ts', import.meta.url), { type: 'module' });

type Options = { limit?: number; spawn?: () => ConversionWorker };

export function convertOriginal(
  file: File,
  csv: boolean,
  id: string,
  { limit = conversionTimeLimit, spawn = spawnWorker }: Options = {},
): Promise<WorkbookSnapshot> {
  return new Promise((resolve, reject) => {
    const worker = spawn();
    const finish = () => {
      clearTimeout(timer);
      worker.terminate();
    };
    const timer = setTimeout(() => {
      finish();
      reject(new Error('The workbook took too long to convert.'));
    }, limit);
    worker.onmessage = (event: MessageEvent<{ workbook?: WorkbookSnapshot; error?: string }>) => {
      finish();
      if (event.data.workbook) resolve(event.data.workbook);
      else reject(new Error(event.data.error ?? 'No worksheets found'));
    };
    worker.onerror = (event: ErrorEvent) => {
      finish();
      reject(new Error(event.message || 'The workbook could not be converted.'));
    };
    file.arrayBuffer().then(
      (bytes) => worker.postMessage({ bytes, csv, id, name: file.name }, [bytes]),
      (failure: unknown) => {
        finish();
        reject(failure instanceof Error ? failure : new Error(String(failure)));
      },
    );
  });
}

import { describe, expect, it } from 'vitest';
import { convertOriginal, type ConversionWorker } from './convert-original';
import { csvWorkbook } from './workbook-convert';

// A worker that answers `reply` to the first message, or never when it is undefined.
function fakeWorker(reply?: unknown) {
  const worker = {
    terminated: false,
    onmessage: null as ConversionWorker['onmessage'],
    onerror: null as ConversionWorker['onerror'],
    postMessage() {
      if (reply !== undefined)
        setTimeout(() => worker.onmessage?.call(worker as never, { data: reply } as MessageEvent), 0);
    },
    terminate() {
      worker.terminated = true;
    },
  };
  return worker;
}

const file = new File(['a,b\n1,2\n'], 'Prices', { type: 'text/csv' });

describe('convertOriginal', () => {
  it('resolves with the worker’s workbook and ends the worker', async () => {
    const workbook = csvWorkbook('a,b\n', 'disk-item-a', 'Prices');
    const worker = fakeWorker({ workbook });
    await expect(convertOriginal(file, true, 'disk-item-a', { spawn: () => worker })).resolves.toEqual(workbook);
    expect(worker.terminated).toBe(true);
  });

  it('rejects with the worker’s error', async () => {
    const worker = fakeWorker({ error: 'No worksheets found' });
    await expect(convertOriginal(file, true, 'a', { spawn: () => worker })).rejects.toThrow('No worksheets found');
    expect(worker.terminated).toBe(true);
  });

  it('ends a worker that does not answer in time', async () => {
    const worker = fakeWorker();
    await expect(convertOriginal(file, false, 'a', { spawn: () => worker, limit: 20 })).rejects.toThrow(
      'The workbook took too long to convert.',
    );
    expect(worker.terminated).toBe(true);
  });
});

// The conversion worker: one original in, one workbook record or an error message out.
import { csvWorkbook, xlsxWorkbook } from './workbook-convert';

type Request = { bytes: ArrayBuffer; csv: boolean; id: string; name: string };

self.onmessage = async (event: MessageEvent<Request>) => {
  const { bytes, csv, id, name } = event.data;
  try {
    const workbook = csv ? csvWorkbook(new TextDecoder().decode(bytes), id, name) : await xlsxWorkbook(bytes, id, name);
    self.postMessage({ workbook });
  } catch (failure) {
    self.postMessage({ error: failure instanceof Error ? failure.message : String(failure) });
  }
};

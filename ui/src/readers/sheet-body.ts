// A sheet deliverable's text: the workbook record the spreadsheet grid draws, checked before it is drawn.
import { z } from 'zod';
import { checkValue } from '../lib/replies';

const workbookRecord = z.looseObject({
  sheetOrder: z.array(z.string()),
  sheets: z.record(
    z.string(),
    z.looseObject({ id: z.string(), name: z.string(), cellData: z.record(z.string(), z.unknown()) }),
  ),
});

export function sheetBody(body: string): z.output<typeof workbookRecord> {
  return checkValue('The sheet', workbookRecord, JSON.parse(body));
}

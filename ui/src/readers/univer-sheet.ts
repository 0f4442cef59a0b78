// The read-only sheet renderer on the spreadsheet engine: one instance per shown workbook, editing
// refused, copying allowed, and the selected cell followed for assistive technology.
import { createUniver, LocaleType, mergeLocales } from '@univerjs/presets';
import { UniverSheetsCorePreset } from '@univerjs/preset-sheets-core';
import enUS from '@univerjs/preset-sheets-core/locales/en-US';
import '@univerjs/preset-sheets-core/lib/index.css';

export type SelectedCell = { address: string; value: string; formula: string };
export type SheetRenderer = (mount: HTMLElement, workbook: unknown, onCell: (cell: SelectedCell) => void) => () => void;

export const renderWorkbook: SheetRenderer = (mount, workbook, onCell) => {
  const { univer, univerAPI } = createUniver({
    locale: LocaleType.EN_US,
    locales: { [LocaleType.EN_US]: mergeLocales(enUS) },
    darkMode: true,
    presets: [
      UniverSheetsCorePreset({
        container: mount,
        header: true,
        toolbar: true,
        ribbonType: 'collapsed',
        formulaBar: true,
        footer: {
          sheetBar: true,
          zoomSlider: true,
          statisticBar: false,
          menus: false,
          addSheetButtonConfig: { show: false },
        },
        disableAutoFocus: true,
        contextMenu: false,
      }),
    ],
  });
  const book = univerAPI.createWorkbook(workbook as Parameters<typeof univerAPI.createWorkbook>[0]);
  const permission = book.getWorkbookPermission();
  void permission
    .setReadOnly()
    .then(() => permission.setPoint(univerAPI.Enum.WorkbookPermissionPoint.CopyContent, true))
    .catch(() => undefined);

  const follow = () => {
    const sheet = book.getActiveSheet();
    const range = sheet.getActiveRange() ?? sheet.getRange(0, 0);
    const first = sheet.getRange(range.getRow(), range.getColumn());
    onCell({ address: first.getA1Notation(), value: first.getDisplayValue(), formula: first.getFormula() });
  };
  const listeners = [
    univerAPI.addEvent(univerAPI.Event.BeforeSheetEditStart, (params) => {
      params.cancel = true;
    }),
    univerAPI.addEvent(univerAPI.Event.SelectionChanged, follow),
    univerAPI.addEvent(univerAPI.Event.CellClicked, follow),
    univerAPI.addEvent(univerAPI.Event.ActiveSheetChanged, follow),
    univerAPI.addEvent(univerAPI.Event.SheetValueChanged, follow),
  ];
  follow();
  return () => {
    for (const listener of listeners) listener.dispose();
    univer.dispose();
  };
};

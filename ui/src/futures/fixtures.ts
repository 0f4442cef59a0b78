// Small EEX trades for the futures and chart tests: TTF gas contracts last traded on 30 Oct 2026.
import type { EexTrade } from '../energy/schema';

export function trade(
  tenor: string,
  deliveryStart: string,
  price: number,
  isin: string,
  fields: Partial<EexTrade> = {},
): EexTrade {
  return {
    isin,
    productCode: 'P',
    product: `EEX TTF Natural Gas ${tenor} Future`,
    tenor,
    deliveryStart,
    settlement: 'Physical',
    commodity: 'Gas',
    tradeTime: '2026-10-30T15:04:05Z',
    price,
    unit: 'EUR/MWh',
    ...fields,
  };
}

// November and January months with a day inside November: December has no contract.
export const trades = [
  trade('Month', '2026-11-01', 50, 'DE000A000001'),
  trade('Day', '2026-11-11', 80, 'DE000A000002'),
  trade('Month', '2027-01-01', 47, 'DE000A000003'),
];

// 29 Oct 2026, when only the January month traded, at 46.
export const baseline = {
  day: '2026-10-29',
  capturedAt: '',
  label: '29 Oct 2026',
  trades: [{ ...trades[2], price: 46 }],
};

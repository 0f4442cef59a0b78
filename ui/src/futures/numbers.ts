// How the futures view writes prices and changes.
import { britishNumber } from '../lib/number-formats';

// Curve prices: two to three decimals.
export function formatPrice(value: number): string {
  return britishNumber(value, { minimumFractionDigits: 2, maximumFractionDigits: 3, useGrouping: false });
}

// Changes and differences: exactly two decimals, signed unless they round to zero.
export function formatChange(value: number): string {
  const text = Math.abs(value).toFixed(2);
  if (Number(text) === 0) return '0.00';
  return `${value > 0 ? '+' : '−'}${text}`;
}

// The table's full figures: prices up to six decimals, changes signed with two to six.
export function formatTradePrice(value: number): string {
  return britishNumber(value, { maximumFractionDigits: 6, useGrouping: false });
}

export function formatTableChange(value: number): string {
  const text = britishNumber(Math.abs(value), {
    minimumFractionDigits: 2,
    maximumFractionDigits: 6,
    useGrouping: false,
  });
  if (Number(text) === 0) return '0.00';
  return `${value > 0 ? '+' : '−'}${text}`;
}

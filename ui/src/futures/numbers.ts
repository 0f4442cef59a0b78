// How the futures view writes prices and changes.

// Curve prices: two to three decimals.
export function formatPrice(value: number): string {
  return value.toLocaleString('en-GB', { minimumFractionDigits: 2, maximumFractionDigits: 3, useGrouping: false });
}

// Changes and differences: exactly two decimals, signed unless they round to zero.
export function formatChange(value: number): string {
  const text = Math.abs(value).toFixed(2);
  if (Number(text) === 0) return '0.00';
  return `${value > 0 ? '+' : '−'}${text}`;
}

// The table's full figures: prices up to six decimals, changes signed with two to six.
export function formatTradePrice(value: number): string {
  return value.toLocaleString('en-GB', { maximumFractionDigits: 6, useGrouping: false });
}

export function formatTableChange(value: number): string {
  const text = Math.abs(value).toLocaleString('en-GB', {
    minimumFractionDigits: 2,
    maximumFractionDigits: 6,
    useGrouping: false,
  });
  if (Number(text) === 0) return '0.00';
  return `${value > 0 ? '+' : '−'}${text}`;
}

// Numbers written in British English through one formatter per set of options. toLocaleString makes
// a new formatter on every call, which the market board's hundreds of labels paid for on every draw.
const formats = new Map<string, Intl.NumberFormat>();

export function britishNumber(value: number, options: Intl.NumberFormatOptions): string {
  const key = JSON.stringify(options);
  let format = formats.get(key);
  if (!format) formats.set(key, (format = new Intl.NumberFormat('en-GB', options)));
  return format.format(value);
}

// Exactly `decimals` decimals, grouped.
export const fixedNumber = (value: number, decimals: number): string =>
  britishNumber(value, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });

// The PDF reader's arithmetic: the page to open at, canvas density, recognition scale and finding
// the page at a scroll position. Kept free of the DOM so it can be tested on its own.

// A stored last page: a positive whole number, anything else counts as page 1.
export function storedPage(value: string | null): number {
  if (value === null || !/^\d+$/.test(value.trim())) return 1;
  const page = Number(value.trim());
  return Number.isSafeInteger(page) && page >= 1 ? page : 1;
}

export function clampPage(page: number, count: number): number {
  return Math.min(Math.max(1, Math.trunc(page)), Math.max(1, count));
}

// A typed page number, applied only when it is a positive whole number.
export function typedPage(text: string, count: number): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const page = Number(text.trim());
  return page >= 1 ? clampPage(page, count) : null;
}

// Device pixels per CSS pixel for a page canvas: capped at 2, about 8 million pixels and 16,384 per side.
export function pixelDensity(width: number, height: number, devicePixelRatio: number | undefined): number {
  const ratio = devicePixelRatio && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const area = Math.max(1, width * height);
  return Math.min(ratio, 2, Math.sqrt(8_000_000 / area), 16_384 / Math.max(1, width, height));
}

// The scale of a page image sent for text recognition: at most 2.5, 3,000 pixels a side, 6 million pixels.
export function recognitionScale(width: number, height: number): number {
  return Math.min(2.5, 3000 / Math.max(1, width, height), Math.sqrt(6_000_000 / Math.max(1, width * height)));
}

// The index of the last top at or above `y` (tops ascending); 0 when none is.
export function slotAt(tops: readonly number[], y: number): number {
  let low = 0;
  let high = tops.length - 1;
  let found = 0;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (tops[middle] <= y) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

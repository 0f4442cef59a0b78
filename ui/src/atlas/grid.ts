// Where each country's tile sits on the atlas's geographic grid, [column, row].
const positions: Record<string, [number, number]> = {
  NO: [4, 1],
  SE: [5, 1],
  FI: [6, 1],
  EE: [7, 2],
  LV: [7, 3],
  LT: [7, 4],
  IE: [1, 3],
  GB: [2, 3],
  DK: [5, 3],
  NL: [4, 4],
  DE: [5, 4],
  PL: [6, 4],
  UA: [8, 4],
  BE: [3, 5],
  LU: [4, 5],
  CZ: [5, 5],
  SK: [6, 5],
  FR: [2, 6],
  CH: [3, 6],
  AT: [5, 6],
  HU: [6, 6],
  RO: [7, 6],
  PT: [1, 7],
  ES: [2, 7],
  IT: [4, 7],
  SI: [5, 7],
  HR: [6, 7],
  RS: [7, 7],
  BG: [8, 7],
  MT: [4, 8],
  GR: [8, 8],
  TR: [9, 8],
};

// Countries without a place of their own fill rows of nine from row 9, in list order.
export function gridPositions(codes: readonly string[]): Map<string, [number, number]> {
  const placed = new Map<string, [number, number]>();
  let unplaced = 0;
  for (const code of codes) {
    const fixed = positions[code];
    if (fixed) {
      placed.set(code, fixed);
    } else {
      placed.set(code, [1 + (unplaced % 9), 9 + Math.floor(unplaced / 9)]);
      unplaced += 1;
    }
  }
  return placed;
}

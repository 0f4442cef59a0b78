// The forward curve: overlapping contracts of different lengths become one step curve of daily prices.
// Each delivery day takes the shortest traded contract covering it; a longer contract prices only the
// days its shorter contracts leave open, so that its weighted mean stays its own traded price.
import { DAY_MS, type Contract } from './contracts';

export type Step = { start: number; end: number; price: number; source: Contract; implied: boolean; less: Contract[] };
export type Check = { implied: number; difference: number };
export type Curve = { steps: Step[]; checks: Map<Contract, Check> };

// Peak markets trade weekdays only: their weekend days weigh nothing.
export function dayWeight(market: string, time: number): number {
  if (!/\bpeak\b/i.test(market)) return 1;
  const weekday = new Date(time).getUTCDay();
  return weekday === 0 || weekday === 6 ? 0 : 1;
}

export function stepCurve(market: string, contracts: readonly Contract[]): Curve {
  const checks = new Map<Contract, Check>();
  if (!contracts.length) return { steps: [], checks };
  const first = Math.min(...contracts.map((contract) => contract.start));
  const last = Math.max(...contracts.map((contract) => contract.end));
  const slots = Math.round((last - first) / DAY_MS);
  const price: (number | null)[] = Array(slots).fill(null);
  const source: (Contract | null)[] = Array(slots).fill(null);
  const weight = Array.from({ length: slots }, (_, index) => dayWeight(market, first + index * DAY_MS));
  const shorter = new Map<Contract, Contract[]>();

  const order = [...contracts].sort((a, b) => a.end - a.start - (b.end - b.start) || a.start - b.start);
  for (const contract of order) {
    const from = Math.round((contract.start - first) / DAY_MS);
    const to = Math.round((contract.end - first) / DAY_MS);
    let total = 0;
    let setWeight = 0;
    let setPrice = 0;
    let open = 0;
    const inside = new Set<Contract>();
    for (let slot = from; slot < to; slot += 1) {
      total += weight[slot];
      if (source[slot]) {
        setWeight += weight[slot];
        setPrice += weight[slot] * price[slot]!;
        if (weight[slot] > 0) inside.add(source[slot]!);
      } else {
        open += weight[slot];
      }
    }
    if (total === 0) continue;
    if (open === 0) {
      const implied = setPrice / setWeight;
      checks.set(contract, { implied, difference: contract.price - implied });
      continue;
    }
    const rest = (contract.price * total - setPrice) / open;
    for (let slot = from; slot < to; slot += 1) {
      if (source[slot]) continue;
      price[slot] = rest;
      source[slot] = contract;
    }
    if (inside.size)
      shorter.set(
        contract,
        [...inside].sort((a, b) => a.start - b.start),
      );
  }

  const steps: Step[] = [];
  for (let slot = 0; slot < slots; slot += 1) {
    const owner = source[slot];
    if (!owner) continue;
    const previous = steps[steps.length - 1];
    const time = first + slot * DAY_MS;
    if (previous && previous.source === owner && previous.price === price[slot] && previous.end === time) {
      previous.end = time + DAY_MS;
      continue;
    }
    const less = shorter.get(owner) ?? [];
    steps.push({ start: time, end: time + DAY_MS, price: price[slot]!, source: owner, implied: less.length > 0, less });
  }
  return { steps, checks };
}

// A check is flagged when the contract differs from its shorter contracts by more than 1% of its price.
export function flagged(contract: Contract, check: Check): boolean {
  return Math.abs(check.difference) > 0.01 * Math.abs(contract.price);
}

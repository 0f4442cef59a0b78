// The sentences under the curve.
import { changeSince, type Baseline } from './baselines';
import { dayText, type Contract } from './contracts';
import { formatChange, formatPrice } from './numbers';
import { flagged, type Curve } from './step-curve';

function plural(n: number, word: string): string {
  return `${n} ${n === 1 ? word : `${word}s`}`;
}

export function curveNotes(
  curve: Curve,
  contracts: readonly Contract[],
  baseline: (Baseline & { label: string }) | null,
  omitted: number,
): string[] {
  const notes: string[] = [];
  let method = 'The curve uses the shortest traded contract for each delivery day.';
  if (curve.steps.some((step) => step.implied))
    method += ' A dashed step is implied: it is the price of a longer contract less the shorter contracts inside it.';
  notes.push(`${method} Prices are last reported trades, not settlement prices. Trade times differ by contract.`);

  const flags = contracts.filter((contract) => {
    const check = curve.checks.get(contract);
    return check !== undefined && flagged(contract, check);
  });
  if (flags.length) {
    const head = flags.length === 1 ? '1 contract differs' : `${flags.length} contracts differ`;
    const list = flags
      .map((contract) => `${contract.label} ${formatChange(curve.checks.get(contract)!.difference)}`)
      .join(' · ');
    notes.push(`${head} from the shorter contracts inside it by more than 1%: ${list}.`);
  }

  if (baseline) {
    const changed = contracts
      .map((contract) => ({ contract, change: changeSince(contract.trade, baseline) }))
      .filter((row): row is { contract: Contract; change: number } => row.change !== null);
    if (changed.length) {
      const largest = [...changed]
        .sort((a, b) => Math.abs(b.change) - Math.abs(a.change) || a.contract.start - b.contract.start)
        .slice(0, 5);
      const list = largest.map((row) => `${row.contract.label} ${formatChange(row.change)}`).join(' · ');
      notes.push(
        `Largest changes since ${baseline.label}: ${list}. ${changed.length} of ${contracts.length} contracts traded on both days.`,
      );
    } else {
      notes.push(`No contract in this market traded on both ${baseline.label} and this trading day.`);
    }
  }

  if (omitted > 0)
    notes.push(`The table shows ${omitted} more ${omitted === 1 ? 'contract' : 'contracts'} in another unit or tenor.`);
  return notes;
}

// The chart's accessible description.
export function curveDescription(
  market: string,
  contracts: readonly Contract[],
  unit: string,
  baselineDay: string | null,
): string {
  if (!contracts.length) return '';
  const first = Math.min(...contracts.map((contract) => contract.start));
  const last = Math.max(...contracts.map((contract) => contract.end)) - 86_400_000;
  const prices = contracts.map((contract) => contract.price);
  let text = `${market} forward curve. ${plural(contracts.length, 'contract')} with delivery from ${dayText(first)} to ${dayText(last)}. `;
  text += `Last reported trades from ${formatPrice(Math.min(...prices))} to ${formatPrice(Math.max(...prices))} ${unit}. `;
  if (baselineDay) text += `A thin grey line shows the curve on ${baselineDay}. `;
  return `${text}Use the arrow keys to read each step of the curve.`;
}

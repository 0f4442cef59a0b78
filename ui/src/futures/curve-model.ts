// Everything the forward-curve chart draws for one market, worked out before any drawing.
import type { EexTrade } from '../energy/schema';
import { changeSince, type Baseline } from './baselines';
import { DAY_MS, dayText, plottedContracts, tenors, type Contract } from './contracts';
import { stepCurve, type Curve, type Step } from './step-curve';

export type CurveModel = {
  contracts: Contract[];
  unit: string | null;
  omitted: number;
  curve: Curve;
  baselineSteps: Step[];
  fronts: { contract: Contract; change: number | null }[];
};

export function curveModel(market: string, trades: readonly EexTrade[], baseline: Baseline | null): CurveModel {
  const { contracts, unit, omitted } = plottedContracts(trades);
  const curve = stepCurve(market, contracts);
  const earlier = baseline ? plottedContracts(baseline.trades.filter((trade) => trade.unit === unit)).contracts : [];
  const fronts = tenors.flatMap((tenor) => {
    const contract = contracts.find((candidate) => candidate.tenor === tenor);
    return contract ? [{ contract, change: changeSince(contract.trade, baseline) }] : [];
  });
  return { contracts, unit, omitted, curve, baselineSteps: stepCurve(market, earlier).steps, fronts };
}

export function stepAt(steps: readonly Step[], day: number): Step | null {
  return steps.find((step) => step.start <= day && day < step.end) ?? null;
}

// The step after or before the one holding `day`, wrapping around; the first or last with no day chosen.
export function nextStep(steps: readonly Step[], day: number | null, direction: 1 | -1): Step | null {
  if (!steps.length) return null;
  if (day === null) return direction === 1 ? steps[0] : steps[steps.length - 1];
  const index = steps.findIndex((step) => step.start <= day && day < step.end);
  if (index < 0) {
    const after = steps.findIndex((step) => step.start > day);
    if (direction === 1) return steps[after < 0 ? 0 : after];
    return steps[(after < 0 ? steps.length : after) - 1] ?? steps[steps.length - 1];
  }
  return steps[(index + direction + steps.length) % steps.length];
}

// The period a step covers: "{day}" or "{day} – {last day}".
export function stepPeriod(step: Step): string {
  const last = step.end - DAY_MS;
  return last === step.start ? dayText(step.start) : `${dayText(step.start)} – ${dayText(last)}`;
}

export function stepSource(step: Step): string {
  if (!step.implied) return `Traded · ${step.source.label}`;
  return `Implied · ${step.source.label} less ${step.less.map((contract) => contract.label).join(', ')}`;
}

// The contracts covering a day, shortest first.
export function coveringContracts(contracts: readonly Contract[], day: number): Contract[] {
  return contracts
    .filter((contract) => contract.start <= day && day < contract.end)
    .sort((a, b) => a.end - a.start - (b.end - b.start) || a.start - b.start);
}

// The forward curve of one market: contracts as bars, the step curve, an earlier day's curve in grey,
// and a tip that reads the curve day by day under the pointer or with the arrow keys.
import { useId, useMemo, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { ChartLegend, seriesDash, type LegendEntry } from '../charts/ChartLegend';
import { TimeAxis, ValueAxis } from '../charts/ValueAxis';
import type { EexTrade } from '../energy/schema';
import {
  chartSize,
  defaultAxisMode,
  margin,
  priceScale,
  timeDomain,
  timeScale,
  timeTicks,
  type AxisMode,
} from './axes';
import { changeSince, type Baseline } from './baselines';
import { DAY_MS, dayText, tenorLabels, type Contract, type Tenor } from './contracts';
import { coveringContracts, curveModel, nextStep, stepAt, stepPeriod, stepSource } from './curve-model';
import { curveDescription, curveNotes } from './notes';
import { formatChange, formatPrice } from './numbers';
import { useFrameSize } from './use-frame-size';

export type ShownBaseline = Baseline & { label: string };

type Props = { trades: EexTrade[]; market: string; width?: number; fill?: boolean; baseline?: ShownBaseline | null };

const tenorColours: Record<Tenor, string> = {
  day: '#f0b429',
  weekend: '#d95926',
  week: '#6ad1e3',
  month: '#3987e5',
  quarter: '#a78bfa',
  season: '#7d5f52',
  year: '#a0937d',
};

const tipGap = 14;
const baselineColour = '#9ca3af';

// The curve, its implied steps, the earlier day's curve and the tenors of the contracts drawn.
function legendEntries(
  contracts: readonly Contract[],
  implied: boolean,
  showContracts: boolean,
  baseline: ShownBaseline | null,
): LegendEntry[] {
  const tenors = showContracts
    ? (Object.keys(tenorColours) as Tenor[]).filter((tenor) => contracts.some((contract) => contract.tenor === tenor))
    : [];
  return [
    { label: 'Curve', colour: 'var(--foreground)', mark: 'line' },
    ...(implied ? [{ label: 'Implied step', colour: 'var(--foreground)', mark: 'dashed' as const }] : []),
    ...(baseline ? [{ label: `Curve on ${baseline.label}`, colour: baselineColour, mark: 'line' as const }] : []),
    ...tenors.map((tenor) => ({
      label: `${tenorLabels[tenor]} contracts`,
      colour: tenorColours[tenor],
      mark: 'swatch' as const,
    })),
  ];
}

export function ForwardCurve({ trades, market, width = 640, fill = false, baseline = null }: Props) {
  const [frame, frameSize] = useFrameSize<HTMLDivElement>();
  const model = useMemo(() => curveModel(market, trades, baseline), [market, trades, baseline]);
  const [axisChoice, setAxisChoice] = useState<AxisMode | null>(null);
  const [showContracts, setShowContracts] = useState(true);
  const [day, setDay] = useState<number | null>(null);
  const [pointerX, setPointerX] = useState<number | null>(null);
  const clipId = useId();

  const { contracts, curve, unit } = model;
  if (!contracts.length || !unit) return <p className="futures-empty">This market has no contracts to plot.</p>;

  const size = chartSize(
    fill ? frameSize.width || width : Math.min(width, frameSize.width || width),
    fill,
    frameSize.height,
  );
  const mode = axisChoice ?? defaultAxisMode(contracts);
  const x = timeScale(mode, timeDomain(contracts), [margin.left, size.width - margin.right]);
  const prices = [
    ...contracts.map((c) => c.price),
    ...curve.steps.map((s) => s.price),
    ...model.baselineSteps.map((s) => s.price),
  ];
  const y = priceScale(prices, [size.height - margin.bottom, margin.top]);
  const ticks = timeTicks(x);
  const [left, right] = x.range;
  const step = day === null ? null : stepAt(curve.steps, day);
  const baselineStep = day === null ? null : stepAt(model.baselineSteps, day);

  const pick = (event: PointerEvent<SVGSVGElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const px = event.clientX - box.left;
    if (px < left || px > right) return;
    setPointerX(px);
    setDay(Math.floor(x.invert(px) / DAY_MS) * DAY_MS);
  };
  const read = (event: KeyboardEvent<SVGSVGElement>) => {
    const moves: Record<string, () => number | null> = {
      ArrowRight: () => nextStep(curve.steps, day, 1)?.start ?? null,
      ArrowDown: () => nextStep(curve.steps, day, 1)?.start ?? null,
      ArrowLeft: () => nextStep(curve.steps, day, -1)?.start ?? null,
      ArrowUp: () => nextStep(curve.steps, day, -1)?.start ?? null,
      Home: () => curve.steps[0]?.start ?? null,
      End: () => curve.steps[curve.steps.length - 1]?.start ?? null,
      Escape: () => null,
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    setPointerX(null);
    setDay(move());
  };

  const tipWidth = baseline ? 272 : 232;
  const anchor = pointerX ?? (day === null ? 0 : x(day + DAY_MS / 2));
  const tipLeft = anchor + tipGap + tipWidth > size.width ? Math.max(0, anchor - tipGap - tipWidth) : anchor + tipGap;
  const notes = curveNotes(curve, contracts, baseline, model.omitted);

  return (
    <div className="forward-curve" ref={frame} style={fill ? { height: '100%' } : undefined}>
      <div className="forward-fronts">
        {model.fronts.map(({ contract, change }) => (
          <span key={contract.id} className="forward-front">
            <span className="forward-front-tenor">{tenorLabels[contract.tenor]}</span> {contract.label}{' '}
            {formatPrice(contract.price)}{' '}
            {baseline &&
              (change === null ? (
                <span title={`No trade on ${baseline.label}`}>—</span>
              ) : (
                <span>{formatChange(change)}</span>
              ))}
          </span>
        ))}
      </div>
      <div className="forward-controls">
        <div role="group" aria-label="Time axis">
          {(['front', 'calendar'] as const).map((choice) => (
            <button
              key={choice}
              type="button"
              className="bar-button"
              aria-pressed={mode === choice}
              onClick={() => setAxisChoice(choice)}
            >
              {choice === 'front' ? 'Front-weighted' : 'Calendar'}
            </button>
          ))}
        </div>
        <label>
          <input type="checkbox" checked={showContracts} onChange={(event) => setShowContracts(event.target.checked)} />{' '}
          Show contracts
        </label>
      </div>
      <div className="forward-chart" style={{ position: 'relative' }}>
        <svg
          width={size.width}
          height={size.height}
          tabIndex={0}
          role="img"
          aria-label={`${market} forward curve`}
          aria-description={curveDescription(market, contracts, unit, baseline?.label ?? null)}
          onPointerMove={pick}
          onPointerDown={pick}
          onKeyDown={read}
          fontSize={10}
        >
          <defs>
            <clipPath id={clipId}>
              <rect x={left} y={margin.top} width={right - left} height={size.height - margin.top - margin.bottom} />
            </clipPath>
          </defs>
          <ValueAxis
            ticks={y.ticks.map((tick) => ({ key: tick, y: y.scale(tick), label: String(tick) }))}
            left={left}
            right={right}
            top={margin.top}
            unit={unit}
            gap={6}
          />
          <TimeAxis
            ticks={ticks.map((tick) => ({ key: tick.time, x: tick.x, label: tick.label }))}
            y={size.height - 6}
            anchor="middle"
          />
          {baseline && (
            <path
              clipPath={`url(#${clipId})`}
              d={model.baselineSteps.map((s) => `M${x(s.start)},${y.scale(s.price)}H${x(s.end)}`).join('')}
              stroke={baselineColour}
              strokeWidth={1}
              fill="none"
            />
          )}
          {showContracts &&
            contracts.map((contract) => {
              const x0 = x(contract.start);
              const x1 = x(contract.end);
              const cy = y.scale(contract.price);
              return x1 - x0 < 6 ? (
                <circle
                  key={contract.id}
                  cx={(x0 + x1) / 2}
                  cy={cy}
                  r={2.5}
                  fill={tenorColours[contract.tenor]}
                  opacity={0.7}
                />
              ) : (
                <line
                  key={contract.id}
                  x1={x0}
                  x2={x1}
                  y1={cy}
                  y2={cy}
                  stroke={tenorColours[contract.tenor]}
                  strokeWidth={4}
                  opacity={0.45}
                />
              );
            })}
          {curve.steps.map((s, index) => {
            const x0 = x(s.start);
            const x1 = x(s.end);
            const cy = y.scale(s.price);
            const next = curve.steps[index + 1];
            return (
              <g key={s.start}>
                {x1 - x0 < 3 ? (
                  <circle cx={(x0 + x1) / 2} cy={cy} r={1.5} fill="currentColor" />
                ) : (
                  <line
                    x1={x0}
                    x2={x1}
                    y1={cy}
                    y2={cy}
                    stroke="currentColor"
                    strokeWidth={1.5}
                    strokeDasharray={s.implied ? seriesDash : undefined}
                  />
                )}
                {next && next.start === s.end && (
                  <line x1={x1} x2={x1} y1={cy} y2={y.scale(next.price)} stroke="currentColor" strokeWidth={1} />
                )}
              </g>
            );
          })}
          {day !== null && (
            <line
              x1={x(day + DAY_MS / 2)}
              x2={x(day + DAY_MS / 2)}
              y1={margin.top}
              y2={size.height - margin.bottom}
              stroke="currentColor"
              strokeOpacity={0.4}
            />
          )}
        </svg>
        {day !== null && (
          <div
            className="forward-tip"
            role="status"
            style={{ position: 'absolute', top: margin.top, left: tipLeft, width: tipWidth }}
          >
            {step ? (
              <>
                <div className="forward-tip-price">
                  {formatPrice(step.price)} {unit}
                </div>
                <div>{stepPeriod(step)}</div>
                <div>{stepSource(step)}</div>
                {baseline && (
                  <div>
                    {baselineStep
                      ? `${baseline.label} · ${formatPrice(baselineStep.price)} · Change ${formatChange(step.price - baselineStep.price)}`
                      : `${baseline.label} · No curve`}
                  </div>
                )}
              </>
            ) : (
              <>
                <div className="forward-tip-price">No reading</div>
                <div>{dayText(day)}</div>
                <div>No contract with a trade covers this day.</div>
              </>
            )}
            <CoveringTable day={day} model={model} baseline={baseline} />
          </div>
        )}
      </div>
      <ChartLegend
        entries={legendEntries(
          contracts,
          curve.steps.some((s) => s.implied),
          showContracts,
          baseline,
        )}
        label="Forward curve legend"
      />
      <div className="forward-notes">
        {notes.map((note) => (
          <p key={note}>{note}</p>
        ))}
      </div>
    </div>
  );
}

function CoveringTable({
  day,
  model,
  baseline,
}: {
  day: number;
  model: ReturnType<typeof curveModel>;
  baseline: Baseline | null;
}) {
  const rows = coveringContracts(model.contracts, day);
  if (!rows.length) return null;
  return (
    <table className="forward-tip-table">
      <thead>
        <tr>
          <th>Contract</th>
          <th>Price</th>
          {baseline && <th>Chg</th>}
          <th>UTC</th>
          <th title="Traded price less the average of the finer contracts inside it">Diff</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((contract) => {
          const change = changeSince(contract.trade, baseline);
          const check = model.curve.checks.get(contract);
          return (
            <tr key={contract.id}>
              <td>{contract.label}</td>
              <td>{formatPrice(contract.price)}</td>
              {baseline && <td>{change === null ? '—' : formatChange(change)}</td>}
              <td>{contract.tradeTime.slice(11, 16)}</td>
              <td>{check ? formatChange(check.difference) : ''}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

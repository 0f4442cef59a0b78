// The history's small trend: a line through consecutive confirmed days, dots on every valued day, the
// five-year band when compared, and a slider the keys and the pointer move from day to day.
import { useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { HistoryPoint } from './history-slice';
import type { SeasonalPoint } from './load-history';
import { readingText, seasonalLine } from './history-texts';
import { ChartLegend } from '../charts/ChartLegend';
import { formatDay } from '../energy/formats';
import { upTo } from './numbers';

type Props = { points: HistoryPoint[]; comparison: SeasonalPoint[] | null; unit: string; caption: string };

const gridLines = [6, 30, 54];

export function trendX(index: number, count: number): number {
  return count > 1 ? 4 + (232 * index) / (count - 1) : 120;
}

export function trendY(value: number, min: number, max: number): number {
  return max === min ? 30 : 54 - (48 * (value - min)) / (max - min);
}

export function TrendChart({ points, comparison, unit, caption }: Props) {
  const [selected, setSelected] = useState(points.length - 1);
  const values = points.flatMap((point) => (point.value === null ? [] : [point.value]));
  const band =
    comparison?.flatMap((entry) => (entry.min === null || entry.max === null ? [] : [entry.min, entry.max])) ?? [];
  const all = [...values, ...band];
  const min = all.length ? Math.min(...all) : 0;
  const max = all.length ? Math.max(...all) : 0;
  // A range of one value (one day, or days alike) is said once.
  const flat = all.length > 0 && min === max;
  const rangeText = all.length === 0 ? [] : flat ? [upTo(min, 4)] : [`${upTo(min, 4)} – ${upTo(max, 4)}`];
  const x = (index: number) => trendX(index, points.length);
  const y = (value: number) => trendY(value, min, max);
  const index = Math.min(Math.max(selected, 0), points.length - 1);
  const current = points[index];

  // The line joins neighbouring days that both have a value and neither is partial.
  const segments: string[] = [];
  points.forEach((point, at) => {
    const next = points[at + 1];
    if (!next || point.value === null || next.value === null || point.status === 'Partial' || next.status === 'Partial')
      return;
    segments.push(`M${x(at)},${y(point.value)}L${x(at + 1)},${y(next.value)}`);
  });

  const onKey = (event: KeyboardEvent<SVGSVGElement>) => {
    const moves: Record<string, number> = {
      ArrowLeft: index - 1,
      ArrowRight: index + 1,
      Home: 0,
      End: points.length - 1,
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    setSelected(Math.min(Math.max(moves[event.key], 0), points.length - 1));
  };
  const onPointer = (event: PointerEvent<SVGSVGElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    if (!box.width) return;
    const at = ((event.clientX - box.left) / box.width) * 240;
    let nearest = 0;
    points.forEach((_, candidate) => {
      if (Math.abs(x(candidate) - at) < Math.abs(x(nearest) - at)) nearest = candidate;
    });
    setSelected(nearest);
  };

  const seasonal = comparison?.[index];
  return (
    <figure className="history-trend-figure">
      <figcaption className="history-note">{[caption, ...rangeText].join(' · ')}</figcaption>
      <div className="history-trend-plot">
        {/* One value stands mid-height, where its dot is drawn; no value, no scale. */}
        <div className={`history-trend-y${flat ? ' history-trend-y-flat' : ''}`} aria-hidden="true">
          {all.length ? (
            <span>
              {upTo(max, 4)} {unit}
            </span>
          ) : null}
          {all.length && !flat ? (
            <span>
              {upTo(min, 4)} {unit}
            </span>
          ) : null}
        </div>
        <svg
          className="history-trend"
          viewBox="0 0 240 60"
          preserveAspectRatio="none"
          role="slider"
          tabIndex={0}
          aria-label="Inspect gas or reporting day"
          aria-valuemin={0}
          aria-valuemax={points.length - 1}
          aria-valuenow={index}
          aria-valuetext={
            current ? `${formatDay(current.date)}, ${readingText(current.value, unit)}, ${current.status}` : undefined
          }
          onKeyDown={onKey}
          onPointerDown={onPointer}
          onPointerMove={(event) => event.buttons && onPointer(event)}
        >
          {gridLines.map((line) => (
            <line
              key={line}
              x1={0}
              x2={240}
              y1={line}
              y2={line}
              className="chart-grid"
              vectorEffect="non-scaling-stroke"
            />
          ))}
          {comparison?.map((entry, at) =>
            entry.min === null || entry.max === null ? null : (
              <g key={entry.date} className="history-band">
                <line
                  x1={x(at)}
                  x2={x(at)}
                  y1={y(entry.min)}
                  y2={y(entry.max)}
                  stroke="var(--muted-foreground)"
                  strokeWidth={3}
                  opacity={0.4}
                  vectorEffect="non-scaling-stroke"
                />
                {entry.mean !== null ? (
                  <circle cx={x(at)} cy={y(entry.mean)} r={1} fill="var(--muted-foreground)" />
                ) : null}
              </g>
            ),
          )}
          <path
            d={segments.join('')}
            fill="none"
            stroke="var(--primary)"
            strokeWidth={1.5}
            vectorEffect="non-scaling-stroke"
          />
          {points.map((point, at) =>
            point.value === null ? null : (
              <circle key={point.date} cx={x(at)} cy={y(point.value)} r={1.4} fill="var(--primary)" />
            ),
          )}
          {current ? (
            <line
              x1={x(index)}
              x2={x(index)}
              y1={2}
              y2={58}
              stroke="var(--ink)"
              strokeWidth={1}
              vectorEffect="non-scaling-stroke"
            />
          ) : null}
        </svg>
        {points.length ? (
          <div className="history-trend-x" aria-hidden="true">
            <span>{formatDay(points[0].date)}</span>
            {points.length > 2 ? <span>{formatDay(points[Math.floor((points.length - 1) / 2)].date)}</span> : null}
            {points.length > 1 ? <span>{formatDay(points[points.length - 1].date)}</span> : null}
          </div>
        ) : null}
      </div>
      {comparison ? (
        <ChartLegend
          entries={[
            { label: 'Reading', colour: 'var(--primary)', mark: 'line' },
            { label: 'Five-year range and mean', colour: 'var(--muted-foreground)', mark: 'band' },
          ]}
        />
      ) : null}
      {current ? (
        <p className="history-readout" aria-live="polite">
          {formatDay(current.date)} · {readingText(current.value, unit)} · {current.status} · {current.source}
          {seasonal ? (
            <>
              <br />
              {seasonalLine(seasonal)}
            </>
          ) : null}
        </p>
      ) : null}
    </figure>
  );
}

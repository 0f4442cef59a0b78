// One UTC day of hourly readings for a place: load or flow lines over the fuel-group stack, the prices
// below, summary sentences, the tables behind disclosures, and the route and refresh footer.
import { ChartLegend, seriesDash, type LegendEntry, type LegendMark } from '../charts/ChartLegend';
import { TimeAxis, ValueAxis } from '../charts/ValueAxis';
import { formatTime } from '../energy/formats';
import { utcToday } from '../energy/reporting-day';
import type { Series } from './hourly-day';
import {
  chartMargin,
  chartWidth,
  hourBands,
  hourTicks,
  mainHeight,
  priceHeight,
  tickText,
  valueRuns,
  valueScale,
} from './hourly-scales';
import { stackTotals, type ChartSeries } from './hourly-series';
import { hourLabel, hourlyTables, summarySentence, type HourlyTable } from './hourly-texts';
import './readings.css';

export type HourlyChartProps = {
  subject: string;
  day: string;
  lines: ChartSeries[];
  stack: ChartSeries[];
  prices: ChartSeries[];
  byType: ChartSeries[];
  stackLabel?: string;
  route: string;
  updatedAt: string | null;
  loading: boolean;
  error: string;
  future: boolean;
  available: boolean;
  onRefresh: () => void;
};

const bands = hourBands();

function SeriesPath({ series, y }: { series: ChartSeries; y: (value: number) => number }) {
  const centre = (hour: number) => (bands(hour) ?? 0) + bands.bandwidth() / 2;
  return (
    <g className="hourly-series" stroke={series.colour} fill={series.colour}>
      {valueRuns(series.values).map((run) =>
        run.length === 1 ? (
          <circle key={run[0]} cx={centre(run[0])} cy={y(series.values[run[0]]!)} r={1.8} stroke="none" />
        ) : (
          <path
            key={run[0]}
            d={run.map((hour, index) => `${index ? 'L' : 'M'}${centre(hour)},${y(series.values[hour]!)}`).join('')}
            fill="none"
            strokeWidth={1.4}
            strokeDasharray={series.dashed ? seriesDash : undefined}
          />
        ),
      )}
    </g>
  );
}

function Axis({
  ticks,
  y,
  height,
  unit,
}: {
  ticks: number[];
  y: (value: number) => number;
  height: number;
  unit: string;
}) {
  return (
    <>
      <ValueAxis
        ticks={ticks.map((tick) => ({ key: tick, y: y(tick), label: tickText(tick) }))}
        left={chartMargin.left}
        right={chartWidth - chartMargin.right}
        top={chartMargin.top}
        unit={unit}
      />
      <TimeAxis
        ticks={hourTicks.map((hour) => ({ key: hour, x: bands(hour) ?? 0, label: hourLabel(hour) }))}
        y={height - 4}
        anchor="start"
        note={{ x: chartWidth - chartMargin.right, text: 'UTC' }}
      />
    </>
  );
}

function Plot({ lines, stack, total }: { lines: ChartSeries[]; stack: ChartSeries[]; total: Series }) {
  const { scale: y, ticks } = valueScale([...lines.flatMap((line) => line.values), ...total], mainHeight, 3);
  return (
    <svg
      className="hourly-plot"
      viewBox={`0 0 ${chartWidth} ${mainHeight}`}
      width={chartWidth}
      height={mainHeight}
      role="img"
      aria-label="Hourly readings in GW"
    >
      <Axis ticks={ticks} y={y} height={mainHeight} unit="GW" />
      <g className="hourly-stack">
        {total.map((sum, hour) => {
          if (sum === null) return null;
          let base = 0;
          return (
            <g key={hour}>
              {stack.map((entry) => {
                const value = entry.values[hour]!;
                const top = y(base + value);
                const bottom = y(base);
                base += value;
                return (
                  <rect
                    key={entry.label}
                    x={bands(hour)}
                    width={bands.bandwidth()}
                    y={Math.min(top, bottom)}
                    height={Math.abs(bottom - top)}
                    fill={entry.colour}
                  />
                );
              })}
            </g>
          );
        })}
      </g>
      {lines.map((line) => (
        <SeriesPath key={line.label} series={line} y={y} />
      ))}
    </svg>
  );
}

function PricePlot({ prices }: { prices: ChartSeries[] }) {
  const { scale: y, ticks } = valueScale(
    prices.flatMap((price) => price.values),
    priceHeight,
    2,
  );
  return (
    <svg
      className="hourly-plot"
      viewBox={`0 0 ${chartWidth} ${priceHeight}`}
      width={chartWidth}
      height={priceHeight}
      role="img"
      aria-label="Hourly prices in €/MWh"
    >
      <Axis ticks={ticks} y={y} height={priceHeight} unit="€/MWh" />
      {prices.map((price) => (
        <SeriesPath key={price.label} series={price} y={y} />
      ))}
    </svg>
  );
}

function Table({ table }: { table: HourlyTable }) {
  return (
    <details className="hourly-table">
      <summary>{table.title}</summary>
      <table>
        <thead>
          <tr>
            <th scope="col">Hour start · UTC</th>
            {table.columns.map((column) => (
              <th key={column} scope="col">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {table.rows.map((row) => (
            <tr key={row.hour}>
              <th scope="row">{row.hour}</th>
              {row.cells.map((cell, index) => (
                <td key={table.columns[index]}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </details>
  );
}

function legendEntries(lines: ChartSeries[], stack: ChartSeries[], prices: ChartSeries[]): LegendEntry[] {
  const line = (series: ChartSeries): LegendMark => (series.dashed ? 'dashed' : 'line');
  return [
    ...lines.map((series) => ({ label: series.label, colour: series.colour, mark: line(series) })),
    ...stack.map((series) => ({ label: series.label, colour: series.colour, mark: 'swatch' as const })),
    ...prices.map((series) => ({ label: `${series.label} · €/MWh`, colour: series.colour, mark: line(series) })),
  ];
}

const anyValue = (list: readonly ChartSeries[]) => list.some((series) => series.values.some((value) => value !== null));

export function HourlyChart(props: HourlyChartProps) {
  const {
    subject,
    day,
    lines,
    stack,
    prices,
    byType,
    stackLabel = 'Generation',
    route,
    updatedAt,
    loading,
    error,
    future,
    available,
    onRefresh,
  } = props;
  if (future) return <p className="hourly-note">This UTC day has not started. No hourly readings exist yet.</p>;
  const hasData = anyValue(lines) || anyValue(stack) || anyValue(prices);
  const total = stackTotals(stack);
  const today = day === utcToday();
  const summary = [
    ...(stack.length ? [summarySentence(stackLabel, total, 'GW', today)] : []),
    ...prices.map((price) => summarySentence(price.label, price.values, '€/MWh', today)),
  ];
  const footer = [route, updatedAt ? `Updated ${formatTime(updatedAt)}` : ''].filter(Boolean).join(' · ');
  return (
    <div className="hourly-chart">
      {error && !hasData ? (
        <p className="hourly-error" role="alert">
          Could not load hourly readings. {error}
        </p>
      ) : null}
      {hasData ? (
        <>
          <Plot lines={lines} stack={stack} total={total} />
          {prices.length ? <PricePlot prices={prices} /> : null}
          <ChartLegend entries={legendEntries(lines, stack, prices)} />
          <p className="hourly-summary">{summary.join(' ')}</p>
          {hourlyTables({ lines, stack, total: stack.length ? total : null, prices, byType, stackLabel }).map(
            (table) => (
              <Table key={table.title} table={table} />
            ),
          )}
        </>
      ) : loading ? (
        <p className="hourly-note">Loading hourly readings…</p>
      ) : error ? null : (
        <p className="hourly-note">
          {available
            ? `No hourly readings for ${subject} on this day.`
            : 'The provider has no hourly readings for this day.'}
        </p>
      )}
      <footer className="hourly-footer">
        {hasData && footer ? <span>{footer}</span> : null}
        <button type="button" className="bar-button" disabled={loading} aria-busy={loading} onClick={onRefresh}>
          {loading ? 'Refreshing hours…' : 'Refresh hours'}
        </button>
        {/* Said beside the button that failed: the stored hours above stay as they were. */}
        {error && hasData ? (
          <p className="hourly-error" role="alert">
            Could not refresh the hours. {error} The stored hours are shown.
          </p>
        ) : null}
      </footer>
    </div>
  );
}

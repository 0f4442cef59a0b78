// The value axis the plotted charts share: a grid line and a label per tick, and the unit above the
// labels, so no chart leaves its reader guessing what its numbers measure.
import './charts.css';

export type AxisTick = { key: string | number; y: number; label: string };

type Props = { ticks: readonly AxisTick[]; left: number; right: number; top: number; unit: string; gap?: number };

export function ValueAxis({ ticks, left, right, top, unit, gap = 3 }: Props) {
  return (
    <g className="chart-axis" aria-hidden="true">
      {ticks.map((tick) => (
        <g key={tick.key}>
          <line className="chart-grid" x1={left} x2={right} y1={tick.y} y2={tick.y} />
          <text x={left - gap} y={tick.y} dy="0.32em" textAnchor="end">
            {tick.label}
          </text>
        </g>
      ))}
      <text className="chart-axis-unit" x={1} y={top} dy="-0.75em" textAnchor="start">
        {unit}
      </text>
    </g>
  );
}

// The time axis below a plot: its labels, and an optional note (the time zone) at its right end.
type TimeProps = {
  ticks: readonly { key: string | number; x: number; label: string }[];
  y: number;
  anchor: 'start' | 'middle';
  note?: { x: number; text: string };
};

export function TimeAxis({ ticks, y, anchor, note }: TimeProps) {
  return (
    <g className="chart-axis" aria-hidden="true">
      {ticks.map((tick) => (
        <text key={tick.key} x={tick.x} y={y} textAnchor={anchor}>
          {tick.label}
        </text>
      ))}
      {note ? (
        <text x={note.x} y={y} textAnchor="end">
          {note.text}
        </text>
      ) : null}
    </g>
  );
}

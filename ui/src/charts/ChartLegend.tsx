// A chart's legend: for each series a mark drawn as the series is, then its name.
import './charts.css';

export type LegendMark = 'line' | 'dashed' | 'swatch' | 'band';
export type LegendEntry = { label: string; colour: string; mark: LegendMark };

// Dashed series are drawn with this dash in the plot and in the legend alike.
export const seriesDash = '3 2';

function Mark({ colour, mark }: Omit<LegendEntry, 'label'>) {
  return (
    <svg width={14} height={8} aria-hidden="true">
      {mark === 'swatch' ? <rect width={14} height={8} fill={colour} /> : null}
      {mark === 'band' ? <rect x={5} width={4} height={8} fill={colour} opacity={0.4} /> : null}
      {mark === 'line' || mark === 'dashed' ? (
        <line
          x1={0}
          x2={14}
          y1={4}
          y2={4}
          stroke={colour}
          strokeWidth={1.6}
          strokeDasharray={mark === 'dashed' ? seriesDash : undefined}
        />
      ) : null}
    </svg>
  );
}

export function ChartLegend({ entries, label = 'Legend' }: { entries: readonly LegendEntry[]; label?: string }) {
  return (
    <ul className="chart-legend" aria-label={label}>
      {entries.map((entry) => (
        <li key={entry.label}>
          <Mark colour={entry.colour} mark={entry.mark} />
          {entry.label}
        </li>
      ))}
    </ul>
  );
}

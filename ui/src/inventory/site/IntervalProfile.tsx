// One series of interval values as steps, with its grid, the "Inspect interval" range input and the
// table of interval values.
import { useState } from 'react';
import { TimeAxis, ValueAxis } from '../../charts/ValueAxis';
import { compactNumber, intervalStart, intervalText, profileGeometry } from './profile';

type Props = { name: string; values: readonly (number | null)[]; interval: number; decimals?: number };

export function IntervalProfile({ name, values, interval, decimals = 1 }: Props) {
  const [index, setIndex] = useState(0);
  const reported = values.filter((value) => value !== null).length;
  if (!reported) return <p className="inventory-empty">No reported intervals.</p>;
  const geometry = profileGeometry(values);
  const grid = [...new Set([geometry.min, geometry.max, 0])];
  const at = Math.min(index, values.length - 1);
  return (
    <figure className="site-profile-figure">
      <svg
        className="site-profile"
        viewBox="0 0 273 100"
        role="img"
        aria-label={`${name} in MW. ${reported} of ${values.length} intervals reported.`}
      >
        <ValueAxis
          ticks={grid.map((value) => ({ key: value, y: geometry.y(value), label: compactNumber(value) }))}
          left={38}
          right={266}
          top={geometry.y(geometry.max)}
          unit="MW"
          gap={4}
        />
        <TimeAxis
          ticks={[0, 6, 12, 18, 24].map((hour) => ({
            key: hour,
            x: 38 + (228 * hour) / 24,
            label: String(hour).padStart(2, '0'),
          }))}
          y={94}
          anchor="middle"
        />
        <path d={geometry.path} />
        <line className="site-profile-cursor" x1={geometry.x(at + 0.5)} x2={geometry.x(at + 0.5)} y1={10} y2={80} />
      </svg>
      <label className="site-profile-inspect">
        <span>Inspect interval</span>
        <input
          type="range"
          min={0}
          max={values.length - 1}
          value={at}
          onChange={(event) => setIndex(Number(event.target.value))}
        />
        <output>{intervalText(at, interval, values[at], decimals)}</output>
      </label>
      <details>
        <summary>Interval values</summary>
        <table>
          <thead>
            <tr>
              <th>Start (UTC)</th>
              <th>MW</th>
            </tr>
          </thead>
          <tbody>
            {values.map((value, slot) => (
              <tr key={slot}>
                <td>{intervalStart(slot, interval)}</td>
                <td>{value === null ? '—' : value.toLocaleString('en-GB', { maximumFractionDigits: decimals })}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </figure>
  );
}

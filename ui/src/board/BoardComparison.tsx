// "Compare board days": the open board beside the board of another day, per zone, country or border.
// A failure stays inside the comparison; the open board is untouched.
import { useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import type { MarketBoard } from '../energy/schema';
import { utcToday } from '../energy/reporting-day';
import { errorMessage } from '../lib/errors';
import { formatDay, formatTime } from '../lib/dates';
import { CanvasSelect } from '../canvas/CanvasSelect';
import { useShownDay } from '../snapshots/shown-day';
import { boardOfDay, type ComparedBoard } from './compare-days';
import {
  cellText,
  changeText,
  changeUnit,
  comparisonDay,
  comparisonReadings,
  comparisonRows,
  gasChange,
  gasDayText,
  readingOf,
  sideRecord,
  startingDay,
  type ReadingKey,
} from './comparison';

type Props = { board: MarketBoard; saved: string };

const readingChoices = comparisonReadings.map((entry) => ({ value: entry.key, label: entry.label }));

export function BoardComparison({ board, saved }: Props) {
  const [dayText, setDayText] = useState(() => startingDay(board.day));
  const shownDay = useShownDay(dayText, (text) => {
    setDayText(text);
    setResult(null);
    setError('');
  });
  const [key, setKey] = useState<ReadingKey>('price');
  const [result, setResult] = useState<ComparedBoard | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const day = comparisonDay(dayText, board.day, utcToday());
  const reading = readingOf(key);
  const gas = key === 'gasFill';

  const compare = async () => {
    if (!day) return;
    setBusy(true);
    setError('');
    try {
      setResult(await boardOfDay(invoke, day));
    } catch (failure) {
      setResult(null);
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const rows = result ? comparisonRows(board, result.board, key) : [];
  const column = (value: string) => `${gas ? 'Board ' : ''}${formatDay(value)} · ${reading.unit}`;
  return (
    <section className="board-comparison" aria-label="Compare board days">
      <div className="map-grid-controls">
        <label className="canvas-control">
          <span className="bar-label">Comparison day</span>
          <input
            type="text"
            {...shownDay.input}
            onBlur={shownDay.stopTyping}
            placeholder="YYYY-MM-DD"
            aria-label="Comparison day"
          />
        </label>
        {desktopMode ? (
          <button type="button" className="bar-button" disabled={!day || busy} onClick={() => void compare()}>
            {busy ? 'Loading…' : 'Compare days'}
          </button>
        ) : null}
        <CanvasSelect
          label="Reading"
          name="Comparison reading"
          value={key}
          choices={readingChoices}
          onChange={setKey}
        />
      </div>
      <p className="board-comparison-note">
        {desktopMode
          ? `Change = open board (${formatDay(board.day)}) minus comparison day. Missing boards are requested when you compare.`
          : 'Open the desktop app to compare saved or requested boards.'}
      </p>
      {error ? (
        <p className="board-comparison-error" role="alert">
          {error}
        </p>
      ) : null}
      {result ? (
        <>
          <p>
            Saved {formatTime(result.capturedAt)} and {formatTime(saved)}. Change uses complete readings. Select a
            location for its source periods.
          </p>
          <table>
            <thead>
              <tr>
                <th scope="col">Location</th>
                <th scope="col">{column(result.board.day)}</th>
                <th scope="col">{column(board.day)}</th>
                <th scope="col">Change · {changeUnit(reading.unit)}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const change = gas ? gasChange(row) : { sameDay: false, text: changeText(row) };
                return (
                  <tr key={row.id} data-row={row.id}>
                    <th scope="row">
                      <details>
                        <summary>{row.label}</summary>
                        <p>{sideRecord(result.board.day, row.left)}</p>
                        <p>{sideRecord(board.day, row.right)}</p>
                      </details>
                    </th>
                    {[row.left, row.right].map((side, index) => (
                      <td key={index}>
                        {cellText(side)}
                        {gas && gasDayText(side) ? <span className="board-gas-day"> · {gasDayText(side)}</span> : null}
                      </td>
                    ))}
                    <td>
                      {change.text}
                      {change.sameDay ? <span className="board-gas-day"> · Same gas day</span> : null}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      ) : null}
    </section>
  );
}

// "Source readings" under a deliverable: one button per cited reading, each opening the reading from
// its saved capture so the number can be checked against where it came from.
import { useMemo, useRef, useState } from 'react';
import { invoke } from '../bridge/bridge';
import { formatTime } from '../energy/formats';
import { parseSnapshot } from '../energy/schema';
import { SourceLinks } from '../energy/SourceLinks';
import { citationButton, parseCitations, type Citation } from './citations';
import { findCitedReading, type CitedReading } from './cited-lookup';
import { upTo } from './numbers';
import './readings.css';

type Props = { html: string; sources: readonly string[]; project: string };

type Opened = { entry: Citation; reading: CitedReading; savedAt: string };

export const notFound = 'Could not find this reading in the cited snapshot.';

export function CitedReadings({ html, sources, project }: Props) {
  const citations = useMemo(() => parseCitations(html, sources), [html, sources]);
  const [opening, setOpening] = useState<number | null>(null);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [failed, setFailed] = useState<number | null>(null);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const lastOpened = useRef<number | null>(null);
  if (!citations.length) return null;

  const open = async (index: number) => {
    const entry = citations[index];
    setOpening(index);
    setFailed(null);
    lastOpened.current = index;
    try {
      const snapshot = parseSnapshot(
        await invoke('read_cited_energy_snapshot', { project, id: entry.captureId }),
        'The reply of read_cited_energy_snapshot',
      );
      const reading = findCitedReading(snapshot, entry);
      if (reading) setOpened({ entry, reading, savedAt: snapshot.capturedAt });
      else setFailed(index);
    } catch {
      setFailed(index);
    } finally {
      setOpening(null);
    }
  };

  const back = () => {
    setOpened(null);
    // The list renders again before focus can return to the button that opened the reading.
    requestAnimationFrame(() => buttons.current[lastOpened.current ?? 0]?.focus());
  };

  return (
    <details className="cited-readings">
      <summary>Source readings ({citations.length})</summary>
      {opened ? (
        <section className="cited-reading" aria-label="Cited reading">
          <h4>Cited reading</h4>
          <p>
            {opened.entry.place} · {opened.reading.label}
          </p>
          <p className="cited-value">
            {opened.reading.value === null ? 'Missing' : `${upTo(opened.reading.value, 4)} ${opened.reading.unit}`}
          </p>
          <p>
            {opened.reading.period} · {opened.reading.source}
          </p>
          {opened.reading.note ? <p>{opened.reading.note}</p> : null}
          <p className="history-note">Saved {formatTime(opened.savedAt)}</p>
          {opened.reading.url ? <SourceLinks source={opened.reading.sourceKey} url={opened.reading.url} /> : null}
          <button type="button" className="bar-button" onClick={back}>
            Back to citations
          </button>
        </section>
      ) : (
        <ul className="cited-list">
          {citations.map((entry, index) => (
            <li key={`${entry.captureId}|${entry.place}|${entry.metric}|${entry.source}|${entry.day}`}>
              <button
                type="button"
                className="bar-button"
                ref={(element) => void (buttons.current[index] = element)}
                disabled={opening !== null}
                onClick={() => void open(index)}
              >
                {citationButton(entry)}
              </button>
              {opening === index ? <span className="history-note"> Opening saved reading…</span> : null}
              {failed === index ? (
                <p className="cited-error" role="alert">
                  {notFound}
                </p>
              ) : null}
            </li>
          ))}
        </ul>
      )}
    </details>
  );
}

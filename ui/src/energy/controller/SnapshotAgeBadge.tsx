// The app bar's age badge: shown only for a stale capture, with the button that gets the latest data.
import { RefreshCw } from 'lucide-react';
import { formatTime } from '../formats';
import { ageText, isStale } from './capture-texts';
import './capture.css';

type Props = {
  capturedAt: string | undefined;
  now: number;
  desktop: boolean;
  disabled: boolean;
  onRefresh: () => void;
  // The open snapshot is the built-in example, which was never saved.
  builtIn?: boolean;
};

export function SnapshotAgeBadge({ capturedAt, now, desktop, disabled, onRefresh, builtIn = false }: Props) {
  if (!capturedAt || !isStale(capturedAt, now)) return null;
  const text = builtIn ? 'Built-in example' : ageText(capturedAt, now);
  const label = builtIn
    ? `Built-in example snapshot of ${formatTime(capturedAt)}: its figures are modelled, not measured.`
    : `${text}. Saved ${formatTime(capturedAt)}.`;
  return (
    <div className="age-badge">
      <span className="age-badge-text" title={label} aria-label={label}>
        {text}
      </span>
      <button
        type="button"
        className="bar-button age-badge-refresh"
        aria-label="Get latest data"
        title={desktop ? 'Get latest data' : 'Open Ampora on desktop to get the latest data.'}
        disabled={disabled || !desktop}
        onClick={onRefresh}
      >
        <RefreshCw size={13} aria-hidden="true" />
      </button>
    </div>
  );
}

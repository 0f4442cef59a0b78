// The strip that follows a capture from its request to its notice or error.
import { useEffect, useState } from 'react';
import { Check, LoaderCircle, TriangleAlert, X } from 'lucide-react';
import { elapsedText } from './capture-texts';
import './capture.css';
import type { ControllerState } from './snapshot-actions';

type Props = {
  state: Pick<ControllerState, 'pending' | 'progress' | 'series' | 'notice' | 'error' | 'capture'>;
  // Offered when the snapshots screen's market tab is not what the person looks at.
  onView?: () => void;
  onRetry: () => void;
  onDismiss: () => void;
};

function Elapsed({ started }: { started: number }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, []);
  return (
    <span className="capture-elapsed" aria-label="Capture elapsed time">
      {elapsedText(now - started)}
    </span>
  );
}

export function CaptureStatusStrip({ state, onView, onRetry, onDismiss }: Props) {
  const { capture, pending, error } = state;
  if (!capture) return null;
  const icon = pending ? (
    <LoaderCircle className="capture-spinner" size={14} aria-hidden="true" />
  ) : error ? (
    <TriangleAlert size={14} aria-hidden="true" />
  ) : (
    <Check size={14} aria-hidden="true" />
  );
  return (
    <section className="capture-strip" aria-label="Snapshot capture">
      {icon}
      <div className="capture-status" role="status">
        {pending ? (
          <span>{[state.progress || 'Requesting snapshot', state.series].filter(Boolean).join(' · ')}</span>
        ) : (
          <>
            {state.notice ? <span>{state.notice}</span> : null}
            {error ? <span className="capture-error">{error}</span> : null}
          </>
        )}
      </div>
      {pending ? (
        <>
          <Elapsed started={capture.started} />
          <span className="capture-keep">Keep Ampora open.</span>
        </>
      ) : null}
      {onView ? (
        <button type="button" className="bar-button" onClick={onView}>
          View snapshots
        </button>
      ) : null}
      {!pending && error && capture.latest ? (
        <button type="button" className="bar-button" onClick={onRetry}>
          Retry
        </button>
      ) : null}
      {!pending ? (
        <button
          type="button"
          className="bar-button capture-dismiss"
          aria-label="Dismiss capture status"
          onClick={onDismiss}
        >
          <X size={13} aria-hidden="true" />
        </button>
      ) : null}
    </section>
  );
}

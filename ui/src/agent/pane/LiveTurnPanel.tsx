// "Current turn": what the running turn is doing, how long it has run, and the reply so far.
import { useEffect, useState } from 'react';
import type { Provider } from '../sessions/schema';
import type { TurnProgress } from '../turns/progress';
import { programNames } from '../turns/failure-text';

export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export function turnStatus(progress: TurnProgress, provider: Provider): string {
  if (progress.awaitingApproval) return 'Waiting for your approval';
  if (progress.receiving) return 'Receiving reply';
  const running = [...progress.steps].reverse().find((step) => step.status === 'running');
  return running ? `Running ${running.tool}` : `Waiting for ${programNames[provider]}`;
}

export function LiveTurnPanel({
  progress,
  provider,
  sentAt,
}: {
  progress: TurnProgress;
  provider: Provider;
  sentAt?: string;
}) {
  const [appeared] = useState(() => Date.now());
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const sent = sentAt ? Date.parse(sentAt) : NaN;
  const since = Number.isNaN(sent) ? appeared : sent;
  return (
    <section className="chat-live" aria-label="Current turn">
      <h4 className="bar-label">Current turn</h4>
      <p className="chat-live-status" role="status">
        {turnStatus(progress, provider)} <span className="chat-muted">{elapsedText(now - since)}</span>
      </p>
      {progress.reasoning ? (
        <details>
          <summary>Reasoning summary</summary>
          <p className="chat-pre">{progress.reasoning}</p>
        </details>
      ) : null}
      {progress.characters > 0 ? (
        <p className="chat-muted">{progress.characters.toLocaleString()} reply characters</p>
      ) : null}
      {progress.replyText ? <p className="chat-live-reply chat-pre">{progress.replyText}</p> : null}
    </section>
  );
}

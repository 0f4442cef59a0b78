// A turn's tool steps, one line each, expandable to the detail and the result.
import type { ToolStep } from '../sessions/schema';

export const stepLabels: Record<ToolStep['status'], string> = {
  running: 'Running',
  done: 'Completed',
  error: 'Failed',
  unconfirmed: 'No result reported',
};

const shownLimit = 128;

export function ToolActivity({ steps }: { steps: readonly ToolStep[] }) {
  return (
    <div className="chat-tool-activity">
      {steps.length === shownLimit ? <p className="chat-muted">Latest 128 tool steps</p> : null}
      <ul className="chat-steps">
        {steps.map((step) => {
          const line = `${step.tool} · ${stepLabels[step.status]}`;
          const marked = step.status === 'running' || step.status === 'error' ? ` chat-step-${step.status}` : '';
          return (
            <li key={step.id} className={`chat-step${marked}`} data-status={step.status}>
              {step.detail || step.output ? (
                <details>
                  <summary>{line}</summary>
                  {step.detail ? <pre className="chat-step-detail">{step.detail}</pre> : null}
                  {step.output ? (
                    <>
                      <p className="chat-muted">Result</p>
                      <pre className="chat-step-detail">{step.output}</pre>
                    </>
                  ) : null}
                </details>
              ) : (
                <span>{line}</span>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

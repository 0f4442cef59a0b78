// One message of the transcript: byline and time, saved activity, the text, created deliverables,
// screenshots, and the footer with its state and actions.
import { lazy, Suspense, useState } from 'react';
import type { ChatMessage } from '../sessions/schema';
import type { LinkScope } from './message-links';
import { ToolActivity } from './ToolActivity';

// The Markdown renderer (parser, syntax tree, diagrams) loads with the first message, not with the page.
const MessageMarkdown = lazy(() => import('./MessageMarkdown').then((module) => ({ default: module.MessageMarkdown })));

type Props = { message: ChatMessage; scope: Omit<LinkScope, 'agent'>; onOpen: (id: string) => void };

function sentTime(sentAt: string | undefined): { short: string; full: string } | null {
  if (!sentAt) return null;
  const date = new Date(sentAt);
  if (Number.isNaN(date.getTime())) return null;
  return {
    short: date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }),
    full: date.toLocaleString(),
  };
}

function Activity({ message }: { message: ChatMessage }) {
  const steps = message.steps ?? [];
  if (!steps.length && !message.reasoning && !message.commentary) return null;
  const troubled = steps.some((step) => step.status === 'error' || step.status === 'unconfirmed');
  return (
    <div className="chat-activity">
      {message.reasoning ? (
        <details>
          <summary>Reasoning summary</summary>
          <p className="chat-pre">{message.reasoning}</p>
        </details>
      ) : null}
      {message.commentary ? (
        <details open={message.role === 'user'}>
          <summary>Agent progress</summary>
          <p className="chat-pre">{message.commentary}</p>
        </details>
      ) : null}
      {steps.length ? (
        <details open={troubled}>
          <summary>Tool activity {steps.length}</summary>
          <ToolActivity steps={steps} />
        </details>
      ) : null}
    </div>
  );
}

export function MessageView({ message, scope, onOpen }: Props) {
  const [copied, setCopied] = useState('');
  const [details, setDetails] = useState(false);
  const agent = message.role === 'assistant';
  const time = sentTime(message.sentAt);
  const copy = () =>
    navigator.clipboard
      .writeText(message.text)
      .then(() => setCopied('Copied'))
      .catch(() => setCopied('Copy failed'));
  return (
    <article className={`chat-message chat-message-${agent ? 'agent' : 'user'}`} data-role={message.role}>
      <header className="chat-byline">
        <span className="bar-label">{agent ? 'Agent' : 'You'}</span>
        {time ? <time title={time.full}>{time.short}</time> : null}
      </header>
      {agent ? <Activity message={message} /> : null}
      <div className={agent ? 'chat-text' : 'chat-text chat-bubble'}>
        <Suspense fallback={<p className="chat-pre">{message.text}</p>}>
          <MessageMarkdown text={message.text} scope={{ ...scope, agent }} />
        </Suspense>
      </div>
      {!agent ? <Activity message={message} /> : null}
      {agent && message.context?.length ? (
        <div className="chat-created">
          <span className="chat-muted">Created deliverables</span>
          {message.context.map((entry) => (
            <button key={entry.id} type="button" className="bar-button" onClick={() => onOpen(entry.id)}>
              {entry.title}
            </button>
          ))}
        </div>
      ) : null}
      {message.screenshots?.length ? (
        <div className="chat-chips">
          {message.screenshots.map((shot) => (
            <span key={shot.id} className="chat-chip">
              {shot.name}
            </span>
          ))}
        </div>
      ) : null}
      <footer className="chat-message-footer">
        {message.stopped ? <span className="chat-muted">Turn stopped.</span> : null}
        {message.failure ? <span className="chat-failure">Turn failed. {message.failure}</span> : null}
        <button type="button" className="bar-button" onClick={copy}>
          Copy message
        </button>
        {copied ? <span className="chat-muted">{copied}</span> : null}
        {!agent && (message.context?.length || message.skill) ? (
          <button type="button" className="bar-button" aria-expanded={details} onClick={() => setDetails(!details)}>
            Message details
          </button>
        ) : null}
      </footer>
      {details ? (
        <div className="chat-details">
          {message.skill ? <p>Skill · {message.skill}</p> : null}
          {message.context?.map((entry) => (
            <p key={entry.id}>{entry.title}</p>
          ))}
        </div>
      ) : null}
    </article>
  );
}

// One chat: standing instructions, attachments, the virtualised transcript with the live turn, the
// session's error, the pending-turn notice, approvals and the composer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { bodyOmitted } from '../../library/excerpt';
import type { LibraryItem } from '../../library/schema';
import { Composer } from '../composer/Composer';
import type { ChatSession } from '../sessions/schema';
import { isFolderProject } from '../sessions/session-store';
import { failureText } from '../turns/failure-text';
import { turnRunner, useFollowing, useTurnProgress } from '../turns/runner';
import type { ChatItem } from '../turns/turn-runner';
import { Approvals } from './Approvals';
import { LiveTurnPanel } from './LiveTurnPanel';
import { OpenItemContext } from './open-item-context';
import { MessageView } from './MessageView';
import { ToolActivity } from './ToolActivity';
import { useSession } from './use-session';
import { useTakeOver } from './use-take-over';

export type ReplyDraft = { project: string; title: string; body: string; attachments: string[] };

type Props = {
  chat: ChatItem;
  items: readonly LibraryItem[];
  paths: Readonly<Record<string, string>>;
  root: string | null;
  capture: { id: string; title: string } | null;
  desktop: boolean;
  docked: boolean;
  focusRequest?: number;
  onOpen: (id: string) => void;
  onSaveReply: (draft: ReplyDraft) => void;
};

const stickDistance = 40;

export function SessionView({
  chat,
  items,
  paths,
  root,
  capture,
  desktop,
  docked,
  focusRequest,
  onOpen,
  onSaveReply,
}: Props) {
  const { session, loaded, error } = useSession(chat.id);
  const pending = session?.pending;
  const following = useFollowing(pending);
  const progress = useTurnProgress(pending);
  const takeOverFailure = useTakeOver(chat.id, chat.project, session, following, desktop);
  const live = pending !== undefined && (following || session?.projectRun === true);

  const deliverables = useMemo(() => {
    const map = new Map<string, string>();
    for (const item of items)
      if (item.kind === 'deliverable' && item.project === chat.project && paths[item.id])
        map.set(paths[item.id], item.id);
    return map;
  }, [items, paths, chat.project]);
  const scope = useMemo(() => ({ root: root ?? '', deliverables }), [root, deliverables]);

  if (!loaded || error) {
    return (
      <div className="chat-session">
        <p role={error ? 'alert' : 'status'}>{error || 'Loading chat…'}</p>
      </div>
    );
  }
  const shown = session;
  const attached = (shown?.attachments ?? [])
    .map((id) => items.find((item) => item.id === id))
    .filter((item): item is LibraryItem => item !== undefined);
  const messages = shown?.messages ?? [];
  const lastAgent = messages
    .map((message, index) => ({ message, index }))
    .filter(({ message }) => message.role === 'assistant')
    .pop();
  const saveReply = () => {
    if (!lastAgent || !shown) return;
    const before = messages[lastAgent.index - 1];
    const sources = new Set(
      items.filter((item) => item.kind === 'source' && item.project === chat.project).map((item) => item.id),
    );
    const attachments = [
      ...new Set([
        ...shown.attachments.filter((id) => sources.has(id)),
        ...(before?.context ?? []).map((entry) => entry.id),
      ]),
    ];
    onSaveReply({ project: chat.project, title: chat.title, body: lastAgent.message.text, attachments });
  };
  // Fails the turn only while the session still names it and this page is not following it.
  const dismiss = () => {
    if (pending && !following) void turnRunner.failTurn(chat.id, pending, 'No reply was saved.');
  };

  return (
    <OpenItemContext.Provider value={onOpen}>
      <div className="chat-session">
        <Transcript
          session={shown}
          summary={chat.body}
          attached={attached}
          scope={scope}
          docked={docked}
          onOpen={onOpen}
          live={live}
          liveChange={`${progress.replyText.length}:${progress.steps.length}:${progress.awaitingApproval}`}
          footer={
            <>
              {live ? (
                <>
                  {progress.steps.length ? <ToolActivity steps={progress.steps} /> : null}
                  <LiveTurnPanel
                    progress={progress}
                    provider={shown?.provider ?? 'codex'}
                    sentAt={messages[messages.length - 1]?.sentAt}
                  />
                </>
              ) : null}
              {shown?.error ? (
                <p className="chat-failure" role="alert">
                  {failureText(shown.error, shown.provider)}
                </p>
              ) : null}
              {takeOverFailure ? <p role="alert">{takeOverFailure}</p> : null}
              {pending && !live ? (
                <div className="chat-pending">
                  <p>A previous turn has no saved reply.</p>
                  <button type="button" className="bar-button" onClick={dismiss}>
                    Dismiss pending turn
                  </button>
                </div>
              ) : null}
              {lastAgent ? (
                <button type="button" className="bar-button" onClick={saveReply}>
                  Save reply as deliverable
                </button>
              ) : null}
            </>
          }
        />
        {pending && shown?.projectRun ? (
          <Approvals
            key={pending}
            turnId={pending}
            ruleKey={root && isFolderProject(chat.project) ? { root, project: chat.project, session: chat.id } : null}
          />
        ) : null}
        <Composer
          target={{ kind: 'existing', item: chat, session: shown }}
          items={items}
          paths={paths}
          root={root}
          capture={capture}
          desktop={desktop}
          focusRequest={focusRequest}
        />
      </div>
    </OpenItemContext.Provider>
  );
}

type TranscriptProps = {
  session: ChatSession | null;
  summary: string;
  attached: LibraryItem[];
  scope: { root: string; deliverables: ReadonlyMap<string, string> };
  docked: boolean;
  onOpen: (id: string) => void;
  live: boolean;
  liveChange: string;
  footer: ReactNode;
};

// The transcript's rows: the head (instructions, attachments, summary), each message, then the footer.
function Transcript({ session, summary, attached, scope, docked, onOpen, live, liveChange, footer }: TranscriptProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const stuck = useRef(true);
  const [, setTick] = useState(0);
  const messages = session?.messages ?? [];
  const count = messages.length + 2;
  const virtual = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => 120,
    overscan: 6,
  });

  const head = (
    <div className="chat-head">
      {session && (session.instructions || session.template) ? (
        <details>
          <summary>Skill instructions and template</summary>
          {session.instructions ? <p className="chat-pre">{session.instructions}</p> : null}
          {session.template ? <p className="chat-pre">{session.template}</p> : null}
        </details>
      ) : null}
      {attached.length ? (
        <details>
          <summary>{attached.length} attached · preview text</summary>
          <ul>
            {attached.map((item) => (
              <li key={item.id}>
                <button type="button" className="bar-button" onClick={() => onOpen(item.id)}>
                  {item.title}
                </button>
                {item.body || bodyOmitted(item) ? '' : ' · no text'}
              </li>
            ))}
          </ul>
        </details>
      ) : null}
      {messages.length === 0 ? (
        <section aria-label="Conversation summary">
          <h4 className="bar-label">Conversation summary</h4>
          <p className="chat-pre">{summary}</p>
        </section>
      ) : null}
    </div>
  );

  const pending = session?.pending;
  useLayoutEffect(() => {
    if (!docked || !stuck.current || !scroller.current) return;
    virtual.scrollToIndex(count - 1, { align: 'end' });
  }, [docked, count, pending, live, liveChange, virtual]);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => {
      if (docked && stuck.current) virtual.scrollToIndex(count - 1, { align: 'end' });
      setTick((now) => now + 1);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [docked, count, virtual]);

  return (
    <div
      ref={scroller}
      className="chat-transcript"
      aria-live="polite"
      onScroll={(event) => {
        const element = event.currentTarget;
        stuck.current = element.scrollHeight - element.scrollTop - element.clientHeight <= stickDistance;
      }}
    >
      <div style={{ height: virtual.getTotalSize(), position: 'relative' }}>
        {virtual.getVirtualItems().map((row) => (
          <div
            key={row.key}
            ref={virtual.measureElement}
            data-index={row.index}
            className="chat-row"
            style={{ position: 'absolute', top: 0, left: 0, right: 0, transform: `translateY(${row.start}px)` }}
          >
            {row.index === 0 ? (
              head
            ) : row.index === count - 1 ? (
              footer
            ) : (
              <MessageView message={messages[row.index - 1]} scope={scope} onOpen={onOpen} />
            )}
          </div>
        ))}
      </div>
    </div>
  );
}

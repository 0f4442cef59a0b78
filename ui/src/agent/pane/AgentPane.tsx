// The Agent pane: the open chat's session and its workflows and history in two tabs, or, without a
// chat, the workflows, the history, the session setup and the new-chat composer.
import { useImperativeHandle, useMemo, useState, type Ref } from 'react';
import type { LibrarySnapshot } from '../../library/schema';
import { Composer, type Placement } from '../composer/Composer';
import type { ChatItem } from '../turns/turn-runner';
import { WorkflowList } from '../workflows/WorkflowList';
import type { WorkflowKey } from '../workflows/workflows';
import { ChatHistory } from './ChatHistory';
import { ChatSetup, type ChatDraft } from './ChatSetup';
import { SessionView, type ReplyDraft } from './SessionView';
import '../agent.css';

// What the app asks of the pane: a new chat with the composer focused, or a chat from a workflow.
export type AgentPaneHandle = { startChat: () => void; startWorkflow: (key: WorkflowKey, dropped: string[]) => void };

type Props = {
  ref?: Ref<AgentPaneHandle>;
  project: string;
  snapshot: LibrarySnapshot | null;
  openChat: string;
  setOpenChat: (id: string) => void;
  capture: { id: string; title: string } | null;
  desktop: boolean;
  docked: boolean;
  onOpen: (id: string) => void;
  onSaveReply: (draft: ReplyDraft) => void;
  // What a workflow started without dropped items attaches (never for "infrastructure").
  defaultAttachments: () => string[];
};

export function AgentPane({
  ref,
  project,
  snapshot,
  openChat,
  setOpenChat,
  capture,
  desktop,
  docked,
  onOpen,
  onSaveReply,
  defaultAttachments,
}: Props) {
  const [tab, setTab] = useState<'session' | 'history'>('session');
  const [setup, setSetup] = useState<ChatDraft | null>(null);
  const [focus, setFocus] = useState(0);
  const items = useMemo(() => snapshot?.items ?? [], [snapshot]);
  const paths = snapshot?.paths ?? {};
  const projectName = snapshot?.projects.find((entry) => entry.id === project)?.name;
  const projects = snapshot?.projects.filter((entry) => entry.id === project) ?? [];
  const chats = useMemo(
    () => items.filter((item): item is ChatItem => item.kind === 'chat' && item.project === project),
    [items, project],
  );
  const chat = chats.find((item) => item.id === openChat) ?? null;

  const choose = (id: string) => {
    setSetup(null);
    setOpenChat(id);
    setTab('session');
    setFocus((now) => now + 1);
  };
  const created = (item: ChatItem, placement: Placement) => {
    setSetup(null);
    if (placement !== 'background') choose(item.id);
  };
  const startWorkflow = (key: WorkflowKey, dropped: string[]) => {
    const projectItems = new Set(
      items.filter((item) => item.project === project && item.kind !== 'chat').map((item) => item.id),
    );
    const attachments = dropped.length
      ? dropped.filter((id) => projectItems.has(id))
      : key === 'infrastructure'
        ? []
        : defaultAttachments();
    setSetup({ key: crypto.randomUUID(), project, workflow: key, attachments });
  };
  useImperativeHandle(ref, () => ({
    startChat: () => {
      setSetup(null);
      setOpenChat('');
      setFocus((now) => now + 1);
    },
    startWorkflow,
  }));
  const lists = (
    <>
      <WorkflowList project={project} projectName={projectName} onStart={startWorkflow} />
      <ChatHistory chats={snapshot ? chats : null} onChoose={choose} />
    </>
  );

  if (chat && !setup) {
    return (
      <div className="chat-pane">
        <div className="chat-tabs" role="tablist" aria-label="Agent">
          <button
            type="button"
            role="tab"
            aria-selected={tab === 'session'}
            className="settings-tab"
            onClick={() => setTab('session')}
          >
            Session: {chat.title}
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={tab === 'history'}
            className="settings-tab"
            onClick={() => setTab('history')}
          >
            Workflows & History
          </button>
          <button type="button" className="bar-button" onClick={() => (setOpenChat(''), setFocus((now) => now + 1))}>
            New session
          </button>
          <button type="button" className="bar-button" onClick={() => setSetup({ key: crypto.randomUUID(), project })}>
            Configure new session
          </button>
        </div>
        <div role="tabpanel" hidden={tab !== 'session'} className="chat-tab-panel">
          <SessionView
            chat={chat}
            items={items}
            paths={paths}
            root={snapshot?.root ?? null}
            capture={capture}
            desktop={desktop}
            docked={docked}
            focusRequest={focus}
            onOpen={onOpen}
            onSaveReply={onSaveReply}
          />
        </div>
        {tab === 'history' ? (
          <div role="tabpanel" className="chat-tab-panel">
            {lists}
          </div>
        ) : null}
      </div>
    );
  }

  return (
    <div className="chat-pane">
      <h3 className="bar-label">{setup || chats.length === 0 ? 'Agent' : 'New chat'}</h3>
      {lists}
      {setup ? (
        <ChatSetup
          key={setup.key}
          draft={setup}
          projects={projects}
          items={items}
          snapshot={snapshot}
          desktop={desktop}
          onClose={() => setSetup(null)}
          onCreated={created}
        />
      ) : (
        <h4>
          New session <span className="chat-muted">{projectName}</span>
        </h4>
      )}
      <Composer
        target={{ kind: 'new', project, onCreated: created }}
        items={items.filter((item) => item.project === project)}
        paths={paths}
        root={snapshot?.root ?? null}
        capture={capture}
        desktop={desktop}
        focusRequest={focus}
      />
    </div>
  );
}

// Turns one composer message into one agent turn and writes its outcome into the chat session:
// project turns followed over their transcript channel, one-shot chats for other projects, and
// turns resumed after a reload or from another window.
import { Channel } from '../../bridge/channel';
import { errorText } from '../../lib/errors';
import { checkReply } from '../../lib/replies';
import { itemExcerpt } from '../../library/excerpt';
import { newItemId, type LibraryItem, type LibrarySnapshot } from '../../library/schema';
import { windowEvents } from '../../registers/window-events';
import { readRules, saveMode, type AccessMode } from '../composer/chat-rules';
import {
  chatTitle,
  emptySession,
  type ChatMessage,
  type ChatSession,
  type Provider,
  type ToolStep,
} from '../sessions/schema';
import { isFolderItem, isFolderProject, type SessionStore } from '../sessions/session-store';
import { choiceLabel, type Choice } from '../workflows/choices';
import { isWorkflowKey, workflowFor } from '../workflows/workflows';
import { sessionContext } from './context';
import { failureText } from './failure-text';
import { turnTranscript, type ProgressStore } from './progress';
import { turnPrompt, type PromptAttachment } from './prompt';
import { declaredSourceIds } from './source-header';

export type ChatItem = LibraryItem & { kind: 'chat' };

export type RunnerDeps = {
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  sessions: Pick<SessionStore, 'readSession' | 'updateSession' | 'storeRecords'>;
  library: {
    snapshot: () => LibrarySnapshot | null;
    reload: () => Promise<LibrarySnapshot | null>;
    changeItem: (id: string, change: Record<string, unknown>) => Promise<unknown>;
    readOriginal: (id: string) => Promise<File | null>;
  };
  progress: ProgressStore;
  fire: (event: string, detail?: unknown) => void;
  now?: () => Date;
};

export type TurnRequest = {
  turnId: string;
  destination: { project: string } | { item: ChatItem };
  text: string;
  items: readonly LibraryItem[];
  picked: readonly string[];
  snapshot: { id: string; title: string } | null;
  screenshots: readonly { id: string; name: string }[];
  choice: Choice | null;
  provider: Provider;
  model: string | null;
  access: AccessMode;
  onAccepted: (item: ChatItem) => void;
};

type Activity = { steps: ToolStep[]; reasoning: string; commentary: string };

const previewLimit = 16_000;

export class TurnRunner {
  #deps: RunnerDeps;

  constructor(deps: RunnerDeps) {
    this.#deps = deps;
  }

  #now(): string {
    return (this.#deps.now?.() ?? new Date()).toISOString();
  }

  #finished(turnId: string): void {
    this.#deps.progress.running.delete(turnId);
    this.#deps.progress.notify();
    this.#deps.fire(windowEvents.chatUpdated);
  }

  async startTurn(request: TurnRequest): Promise<void> {
    const { turnId } = request;
    const { progress, sessions, fire } = this.#deps;
    progress.running.add(turnId);
    progress.notify();
    let accepted: ChatItem | null = null;
    try {
      const project = 'item' in request.destination ? request.destination.item.project : request.destination.project;
      const folder = isFolderProject(project);
      const snapshot = this.#deps.library.snapshot();
      const chat: ChatItem =
        'item' in request.destination
          ? request.destination.item
          : {
              id: newItemId(project),
              project,
              kind: 'chat',
              title: chatTitle(request.text, request.screenshots),
              body: '',
            };
      const pickedIds = [
        ...request.picked.filter((id) => id !== request.snapshot?.id),
        ...(request.snapshot ? [request.snapshot.id] : []),
      ];
      const chosen = await this.#resolveChoice(request.choice, project, request.provider, snapshot);

      const titleOf = (id: string) =>
        id === request.snapshot?.id
          ? request.snapshot.title
          : (request.items.find((item) => item.id === id)?.title ?? id);
      const projectSources = new Set(
        request.items.filter((item) => item.kind === 'source' && item.project === project).map((item) => item.id),
      );
      const change = (session: ChatSession): ChatSession => {
        if (session.pending) throw 'A turn is already pending.';
        const messages = [...session.messages];
        const last = messages[messages.length - 1];
        if (last?.role === 'user' && last.failure === undefined && session.error !== undefined) {
          messages[messages.length - 1] = { ...last, failure: failureText(session.error, session.provider) };
        }
        const message: ChatMessage = { role: 'user', text: request.text, sentAt: this.#now() };
        if (folder) {
          const context = sessionContext(session, project, snapshot, request.items, pickedIds);
          message.sourceInputs = context.filter((id) => isFolderItem(id) && projectSources.has(id));
          message.turnId = turnId;
        }
        if (pickedIds.length) message.context = pickedIds.map((id) => ({ id, title: titleOf(id) }));
        if (request.screenshots.length) message.screenshots = request.screenshots.map(({ id, name }) => ({ id, name }));
        if (chosen) message.skill = chosen.label;
        const next: ChatSession = {
          ...session,
          pending: turnId,
          provider: request.provider,
          model: request.model,
          access: request.access === 'auto' ? 'auto' : 'ask',
          messages: [...messages, message],
        };
        delete next.projectRun;
        delete next.error;
        return next;
      };

      let stored: ChatSession;
      if ('item' in request.destination) {
        stored = await sessions.updateSession(chat.id, change);
      } else {
        let start = emptySession(chat.id);
        if (request.choice === 'infrastructure' && chosen)
          start = {
            ...start,
            workflow: 'infrastructure',
            instructions: chosen.instructions,
            template: chosen.template,
          };
        stored = change(start);
        await sessions.storeRecords([{ item: chat, session: stored }]);
      }
      accepted = chat;
      request.onAccepted(chat);
      fire(windowEvents.chatUpdated);

      const context = sessionContext(stored, project, snapshot, request.items, pickedIds);
      const readOriginal = this.#deps.library.readOriginal;
      const attached = await Promise.all(
        context.map(async (id): Promise<PromptAttachment[]> => {
          const item = request.items.find((candidate) => candidate.id === id);
          if (!item) return id === request.snapshot?.id ? [{ id, title: request.snapshot.title }] : [];
          if (folder && isFolderItem(id)) return [{ id, title: item.title }];
          return [{ id, title: item.title, preview: (await itemExcerpt(item, readOriginal)).slice(0, previewLimit) }];
        }),
      );
      const attachments = attached.flat();
      const userMessage = stored.messages[stored.messages.length - 1];
      const prompt = turnPrompt({
        session: stored,
        instructions: [stored.instructions, chosen?.instructions ?? ''],
        templates: [stored.template, chosen?.template ?? ''],
        summary: chat.body,
        currentCaptureId: request.snapshot?.id,
        sourceInputs: userMessage.sourceInputs,
        attachments,
        sessionFile: folder ? snapshot?.paths[chat.id] : undefined,
      });

      if (!folder) {
        const reply = await this.#deps.invoke('chat_turn', {
          screenshotIds: request.screenshots.map((shot) => shot.id),
          turnId,
          provider: request.provider,
          model: request.model,
          prompt,
        });
        await this.#finish(chat, turnId, { Ok: String(reply) }, { steps: [], reasoning: '', commentary: '' });
        return;
      }

      const root = snapshot?.root;
      if (!root) throw 'The folder library is unavailable.';
      const ruleKey = { root, project, session: chat.id };
      saveMode(ruleKey, request.access, request.provider);
      await this.#deps.invoke('start_project_turn', {
        request: {
          turnId,
          session: chat.id,
          project,
          root,
          attachments: sessionContext(stored, project, snapshot, request.items).filter(isFolderItem),
          screenshotIds: request.screenshots.map((shot) => shot.id),
          provider: request.provider,
          model: request.model,
          access: request.access,
          commandApprovals: readRules(ruleKey).commands,
          prompt,
        },
      });
      try {
        await sessions.updateSession(chat.id, (session) => {
          if (session.pending !== turnId) throw 'The session no longer owns this turn.';
          return session.projectRun ? session : { ...session, projectRun: true };
        });
      } catch (error) {
        await this.#deps.invoke('stop_project_turn', { turnId }).catch(() => undefined);
        throw error;
      }
      fire(windowEvents.chatUpdated);
      await this.#follow(chat, turnId);
    } catch (error) {
      if (!accepted) throw error;
      await this.failTurn(accepted.id, turnId, errorText(error)).catch(() => undefined);
    } finally {
      this.#finished(turnId);
    }
  }

  // Follows a project turn that another page started or that outlived a reload.
  async resumeTurn(chatId: string, turnId: string): Promise<void> {
    const { progress } = this.#deps;
    if (progress.running.has(turnId)) return;
    progress.running.add(turnId);
    progress.notify();
    try {
      const chat = this.#deps.library
        .snapshot()
        ?.items.find((item): item is ChatItem => item.id === chatId && item.kind === 'chat');
      if (!chat) throw 'Project library unavailable.';
      await this.#follow(chat, turnId);
    } catch (error) {
      await this.failTurn(chatId, turnId, errorText(error)).catch(() => undefined);
    } finally {
      this.#finished(turnId);
    }
  }

  async #resolveChoice(choice: Choice | null, project: string, provider: Provider, snapshot: LibrarySnapshot | null) {
    if (!choice) return null;
    if (isWorkflowKey(choice)) {
      const workflow = workflowFor(project, choice, snapshot);
      return { label: workflow.label, instructions: workflow.instructions, template: workflow.template };
    }
    if (choice.project !== project || choice.provider !== provider)
      throw 'Choose a skill for this project and provider.';
    const instructions = await this.#deps.invoke('read_local_skill', {
      project,
      provider,
      id: choice.id,
      name: choice.name,
    });
    return { label: `${choiceLabel(choice)} · ${choice.source}`, instructions: String(instructions), template: '' };
  }

  async #follow(chat: ChatItem, turnId: string): Promise<void> {
    const { progress } = this.#deps;
    const channel = new Channel((message: unknown) => progress.receive(turnId, message));
    let transcript;
    try {
      transcript = checkReply(
        'project_turn_transcript',
        turnTranscript,
        await this.#deps.invoke('project_turn_transcript', { turnId, progress: channel }),
      );
    } finally {
      progress.remove(turnId);
    }
    const activity = { steps: transcript.steps, reasoning: transcript.reasoning, commentary: transcript.commentary };
    if ('Err' in transcript.reply) {
      await this.failTurn(chat.id, turnId, transcript.reply.Err, activity);
      return;
    }
    await this.#finish(chat, turnId, transcript.reply, activity);
  }

  async #finish(chat: ChatItem, turnId: string, reply: { Ok: string }, activity: Activity): Promise<void> {
    const { sessions, library } = this.#deps;
    const current = await sessions.readSession(chat.id);
    if (current?.pending !== turnId) return;
    let note: string | undefined;
    let deliverables: (LibraryItem & { kind: 'deliverable' })[] = [];
    let root = '';
    if (isFolderProject(chat.project)) {
      try {
        const fresh = await library.reload();
        if (!fresh) throw 'Project library unavailable.';
        root = fresh.root;
        const prefix = `Deliverables/${turnId}/`;
        deliverables = fresh.items.filter(
          (item): item is LibraryItem & { kind: 'deliverable' } =>
            item.kind === 'deliverable' &&
            item.project === chat.project &&
            (fresh.paths[item.id] ?? '').startsWith(prefix),
        );
        const inputs = current.messages.find((message) => message.turnId === turnId)?.sourceInputs ?? [];
        const projectSources = new Set(
          fresh.items.filter((item) => item.kind === 'source' && item.project === chat.project).map((item) => item.id),
        );
        for (const item of deliverables) {
          const merged = [
            ...new Set([...item.sources, ...declaredSourceIds(item.body, item.format, inputs, projectSources)]),
          ];
          if (merged.length > item.sources.length) await library.changeItem(item.id, { sources: merged });
        }
      } catch (error) {
        note = `Could not index the turn’s project files. ${errorText(error)}`;
      }
    }
    const saved = await sessions.updateSession(chat.id, (session) => {
      if (session.pending !== turnId) return session;
      const message: ChatMessage = { role: 'assistant', text: reply.Ok, sentAt: this.#now() };
      if (deliverables.length) message.context = deliverables.map((item) => ({ id: item.id, title: item.title }));
      if (activity.steps.length) message.steps = activity.steps;
      if (activity.reasoning) message.reasoning = activity.reasoning;
      if (activity.commentary) message.commentary = activity.commentary;
      const next: ChatSession = { ...session, messages: [...session.messages, message] };
      delete next.pending;
      delete next.projectRun;
      if (note) next.error = note;
      else delete next.error;
      return next;
    });
    const last = saved.messages[saved.messages.length - 1];
    const chart = deliverables.find(
      (item) =>
        item.format === 'Visualization' &&
        last?.role === 'assistant' &&
        last.context?.some((entry) => entry.id === item.id),
    );
    if (chart && saved.pending === undefined)
      this.#deps.fire(windowEvents.visualizationReady, { sessionId: chat.id, root, fileId: chart.id });
  }

  // Writes a failure (or a stop) onto the turn's user message, unless another turn owns the session.
  async failTurn(chatId: string, turnId: string, error: string, activity?: Activity): Promise<void> {
    await this.#deps.sessions.updateSession(chatId, (session) => {
      if (session.pending !== turnId) return session;
      const text = failureText(error, session.provider);
      const messages = [...session.messages];
      const last = messages[messages.length - 1];
      if (last?.role === 'user') {
        const marked: ChatMessage = text === 'Turn stopped.' ? { ...last, stopped: true } : { ...last, failure: text };
        if (activity?.steps.length) marked.steps = activity.steps;
        if (activity?.reasoning) marked.reasoning = activity.reasoning;
        if (activity?.commentary) marked.commentary = activity.commentary;
        messages[messages.length - 1] = marked;
      }
      const next: ChatSession = { ...session, messages };
      delete next.pending;
      delete next.projectRun;
      delete next.error;
      return next;
    });
  }
}

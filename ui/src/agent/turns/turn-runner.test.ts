import { beforeEach, describe, expect, it } from 'vitest';
import type { Channel } from '../../bridge/channel';
import type { LibraryItem, LibrarySnapshot } from '../../library/schema';
import { emptySession, type ChatSession } from '../sessions/schema';
import { ProgressStore } from './progress';
import { TurnRunner, type ChatItem, type TurnRequest } from './turn-runner';

const memory = new Map<string, string>();
beforeEach(() => {
  memory.clear();
  Object.assign(globalThis, {
    localStorage: {
      getItem: (key: string) => memory.get(key) ?? null,
      setItem: (key: string, value: string) => void memory.set(key, value),
    },
  });
});

const project = 'disk-project-1';
const turnId = '3b241101-e2bb-4255-8caf-4136c566a962';
const chat: ChatItem = { id: 'disk-item-chat', project, kind: 'chat', title: 'Chat', body: 'Summary' };
const source = {
  id: 'disk-item-src',
  project,
  kind: 'source',
  title: 'Prices',
  body: '',
  format: 'CSV',
  status: 'Ready',
  origin: 'u',
  extent: null,
  classification: null,
} as LibraryItem;
// A capture file, listed without its excerpt.
const capture = {
  ...source,
  id: 'disk-item-energy-country-day-1-DE',
  title: 'Germany',
  body: '',
  bodyOmitted: true,
} as LibraryItem;
const chart = {
  id: 'disk-item-chart',
  project,
  kind: 'deliverable',
  title: 'chart.d3.js',
  body: 'd3.select()',
  format: 'Visualization',
  sources: [],
} as LibraryItem;

function snapshot(items: LibraryItem[]): LibrarySnapshot {
  return {
    root: '/lib',
    projects: [{ id: project, name: 'Morvane', color: '#fff' }],
    items,
    edits: {},
    workflows: {},
    issues: {},
    directories: {},
    paths: {
      [chat.id]: 'Sessions/chat.json',
      [source.id]: 'Sources/p.csv',
      [chart.id]: `Deliverables/${turnId}/chart.d3.js`,
    },
    openable: [],
    revisions: {},
  };
}

function setup(transcript: (channel: Channel) => unknown, initial: ChatSession = emptySession(chat.id)) {
  let stored: ChatSession = initial;
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const fired: { event: string; detail?: unknown }[] = [];
  const patches: unknown[] = [];
  const progress = new ProgressStore();
  const seen: unknown[] = [];
  const current = snapshot([chat, source]);
  const runner = new TurnRunner({
    invoke: async (command, args) => {
      calls.push({ command, args });
      if (command === 'project_turn_transcript') {
        const channel = args.progress as Channel;
        return transcript(channel);
      }
      if (command === 'start_project_turn' || command === 'stop_project_turn') return null;
      if (command === 'chat_turn') return 'Chat reply';
      throw `unexpected ${command}`;
    },
    sessions: {
      readSession: async () => stored,
      updateSession: async (_id, change) => (stored = change(stored)),
      storeRecords: async (rows) => void (stored = rows[0].session!),
    },
    library: {
      snapshot: () => current,
      reload: async () => snapshot([chat, source, chart]),
      changeItem: async (id, change) => void patches.push({ id, change }),
      readOriginal: async (id) => (id === capture.id ? new File(['{"country":"DE"}'], 'DE.json') : null),
    },
    progress,
    fire: (event, detail) => fired.push({ event, detail }),
    now: () => new Date('2026-12-17T10:00:00Z'),
  });
  progress.subscribe(() => seen.push(progress.get(turnId)));
  const request = (changes: Partial<TurnRequest> = {}): TurnRequest => ({
    turnId,
    destination: { item: chat },
    text: 'Chart the prices',
    items: [chat, source],
    picked: [source.id],
    snapshot: null,
    screenshots: [],
    choice: null,
    provider: 'claude',
    model: null,
    access: 'ask',
    onAccepted: () => undefined,
    ...changes,
  });
  return { runner, calls, fired, patches, progress, seen, request, session: () => stored };
}

const step = { id: 't1', tool: 'Read', detail: '{}', status: 'done' as const };

describe('project turns', () => {
  it('streams progress, saves the reply with its steps, files the chart sources and opens the chart', async () => {
    const { runner, calls, fired, patches, progress, seen, request, session } = setup((channel) => {
      channel.onmessage({
        steps: [{ ...step, status: 'running' }],
        replyText: '',
        characters: 0,
        awaitingApproval: false,
        receiving: false,
      });
      channel.onmessage({ replyText: 'Do', characters: 2, awaitingApproval: false, receiving: true });
      return { reply: { Ok: 'Done.' }, steps: [step], commentary: '', reasoning: 'Thought' };
    });
    await runner.startTurn(request());
    const start = calls.find((call) => call.command === 'start_project_turn')!.args.request as Record<string, unknown>;
    expect(start).toMatchObject({
      turnId,
      session: chat.id,
      project,
      root: '/lib',
      attachments: [source.id],
      provider: 'claude',
      access: 'ask',
      commandApprovals: [],
    });
    const prompt = JSON.parse(start.prompt as string);
    expect(prompt.sessionSummary).toBe('Summary');
    expect(prompt.sourceInputs).toEqual([source.id]);
    expect(prompt.sessionFile).toBe('Sessions/chat.json');
    expect(seen).toContainEqual({
      steps: [{ ...step, status: 'running' }],
      replyText: 'Do',
      characters: 2,
      awaitingApproval: false,
      receiving: true,
    });
    expect(progress.get(turnId).replyText).toBe('');
    expect(progress.running.size).toBe(0);
    expect(patches).toEqual([{ id: chart.id, change: { sources: [source.id] } }]);
    const saved = session();
    expect(saved.pending).toBeUndefined();
    expect(saved.messages).toEqual([
      {
        role: 'user',
        text: 'Chart the prices',
        sentAt: '2026-12-17T10:00:00.000Z',
        sourceInputs: [source.id],
        turnId,
        context: [{ id: source.id, title: 'Prices' }],
      },
      {
        role: 'assistant',
        text: 'Done.',
        sentAt: '2026-12-17T10:00:00.000Z',
        context: [{ id: chart.id, title: 'chart.d3.js' }],
        steps: [step],
        reasoning: 'Thought',
      },
    ]);
    expect(fired).toContainEqual({
      event: 'ampora-visualization-ready',
      detail: { sessionId: chat.id, root: '/lib', fileId: chart.id },
    });
  });

  it.each([
    ['HTTP 401', { failure: 'Claude Code rejected the connection. Sign in again or replace the API key in Settings.' }],
    ['Turn stopped.', { stopped: true }],
  ])('an ending of %j marks the user message', async (error, marked) => {
    const { runner, request, session } = setup(() => ({
      reply: { Err: error },
      steps: [step],
      commentary: '',
      reasoning: '',
    }));
    await runner.startTurn(request());
    expect(session().messages[0]).toMatchObject({ ...marked, steps: [step] });
    expect(session().pending).toBeUndefined();
  });

  it('refuses a second turn while one is pending, before anything is written', async () => {
    const { runner, request, session, calls } = setup(() => null, { ...emptySession(chat.id), pending: 'other' });
    await expect(runner.startTurn(request())).rejects.toBe('A turn is already pending.');
    expect(session().messages).toEqual([]);
    expect(calls).toEqual([]);
  });

  it('changes nothing when the transcript arrives after another page finished the turn', async () => {
    let finishElsewhere = () => {};
    const { runner, request, session } = setup(() => {
      finishElsewhere();
      return { reply: { Ok: 'Late' }, steps: [], commentary: '', reasoning: '' };
    });
    finishElsewhere = () => {
      const now = session();
      Object.assign(now, { pending: undefined });
      delete now.pending;
    };
    await runner.startTurn(request());
    expect(session().messages.map((message) => message.role)).toEqual(['user']);
  });

  it('runs a one-shot chat for a project outside the folder library and titles the new chat', async () => {
    const { runner, request, session, calls } = setup(() => null);
    let accepted: ChatItem | null = null;
    await runner.startTurn(
      request({
        destination: { project: 'p-local' },
        text: '..  Plan\nmore',
        picked: [],
        onAccepted: (item) => (accepted = item),
      }),
    );
    expect(accepted!.title).toBe('Plan');
    expect(accepted!.id).not.toMatch(/^disk-item-/);
    expect(calls.map((call) => call.command)).toEqual(['chat_turn']);
    expect(session().messages.map((message) => message.text)).toEqual(['..  Plan\nmore', 'Chat reply']);
  });

  it('previews an attached file listed without its excerpt from the file itself', async () => {
    const { runner, request, calls } = setup(() => null);
    await runner.startTurn(
      request({ destination: { project: 'p-local' }, items: [chat, source, capture], picked: [capture.id] }),
    );
    const prompt = JSON.parse(calls.find((call) => call.command === 'chat_turn')!.args.prompt as string);
    expect(prompt.attachments).toEqual([{ id: capture.id, title: 'Germany', preview: '{"country":"DE"}' }]);
  });
});

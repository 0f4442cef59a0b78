// The agent's permission requests for the running turn, polled every 750 ms and shown one at a
// time: deny, allow once, or remember an exact command for this chat on this device.
import { useEffect, useState } from 'react';
import { z } from 'zod';
import { invoke } from '../../bridge/bridge';
import { errorText } from '../../lib/errors';
import { checkReply } from '../../lib/replies';
import { DialogShell } from '../../deliverables/DialogShell';
import { readRules, rememberCommand, saveMode, type RuleKey } from '../composer/chat-rules';

const approval = z.looseObject({
  approvalId: z.string(),
  tool: z.string(),
  agent: z.string(),
  input: z.unknown(),
  target: z.string().nullish(),
  tooLarge: z.boolean(),
  grant: z.looseObject({ kind: z.string() }).nullish(),
});
const approvals = z.array(approval);
type Approval = z.output<typeof approval>;

export const pollInterval = 750;

export function approvalTitle(request: Approval): string {
  const input = request.input as Record<string, unknown> | null;
  const target =
    request.target ??
    (input && typeof input === 'object' && typeof input.file_path === 'string' ? input.file_path : '');
  const segments = target.split(/[/\\]/).filter(Boolean);
  return segments[segments.length - 1] ?? request.tool;
}

export function approvalSummary(request: Approval, waiting: number): string {
  return `${request.agent} requests permission for ${request.tool}.${waiting > 1 ? ` ${waiting} requests pending.` : ''}`;
}

export function Approvals({ turnId, ruleKey }: { turnId: string; ruleKey: RuleKey | null }) {
  const [list, setList] = useState<Approval[]>([]);
  const [failure, setFailure] = useState('');
  const [answering, setAnswering] = useState(false);
  const [inspecting, setInspecting] = useState(false);
  const [note, setNote] = useState('');

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = async () => {
      try {
        const reply = checkReply('project_approvals', approvals, await invoke('project_approvals', { turnId }));
        if (!live) return;
        setList(reply);
        setFailure('');
      } catch (error) {
        if (live) setFailure(errorText(error));
      }
      if (live) timer = setTimeout(() => void poll(), pollInterval);
    };
    void poll();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [turnId]);

  const request = list[0];
  if (!request) return failure ? <p role="alert">{failure}</p> : null;
  const rememberable = ruleKey !== null && request.grant?.kind === 'exact-command' && !request.tooLarge;
  const claudeBash = request.agent === 'Claude Code' && request.tool === 'Bash';

  const answer = async (allow: boolean, remember: boolean) => {
    setAnswering(true);
    setNote('');
    setList((now) => now.filter((entry) => entry.approvalId !== request.approvalId));
    setInspecting(false);
    try {
      const hash = await invoke('answer_project_approval', { turnId, approvalId: request.approvalId, allow, remember });
      if (remember && typeof hash === 'string' && ruleKey) {
        try {
          rememberCommand(ruleKey, hash);
        } catch {
          setNote('Allowed for this turn. Could not save the command approval on this device.');
        }
      }
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setAnswering(false);
    }
  };

  const actions = (
    <div className="chat-approval-actions">
      <button type="button" className="bar-button" disabled={answering} onClick={() => void answer(false, false)}>
        Deny
      </button>
      <button
        type="button"
        className="bar-button"
        disabled={answering || request.tooLarge}
        onClick={() => void answer(true, false)}
      >
        Allow once
      </button>
    </div>
  );

  return (
    <section className="chat-approvals" aria-label="Approval request">
      <h4 className="chat-approval-title">{approvalTitle(request)}</h4>
      <p>{approvalSummary(request, list.length)}</p>
      {request.tooLarge ? <p className="chat-muted">Request exceeds the review limit.</p> : null}
      {actions}
      <button type="button" className="bar-button" onClick={() => setInspecting(true)}>
        {rememberable ? 'Inspect or save' : 'Inspect request'}
      </button>
      {failure ? <p role="alert">{failure}</p> : null}
      {note ? <p role="alert">{note}</p> : null}
      {inspecting ? (
        <DialogShell
          title={approvalTitle(request)}
          count=""
          className="chat-approval-dialog"
          onDismiss={() => setInspecting(false)}
        >
          <div className="settings-body chat-approval-body">
            <p>{approvalSummary(request, list.length)}</p>
            {request.target ? <p className="chat-muted">{request.target}</p> : null}
            <pre className="chat-step-detail">{JSON.stringify(request.input, null, 2)}</pre>
            {rememberable ? (
              <>
                <p>
                  Save this exact command and its options for this chat on this device. Choose Clear approvals below the
                  composer to revoke it.
                </p>
                {request.agent === 'Codex' ? (
                  <p>
                    Codex reviews commands individually. Choose Full access in the composer to allow all requests in
                    this chat.
                  </p>
                ) : null}
                <button
                  type="button"
                  className="bar-button"
                  disabled={answering}
                  onClick={() => void answer(true, true)}
                >
                  Always allow this command
                </button>
              </>
            ) : null}
            {claudeBash && ruleKey ? <BashCheck ruleKey={ruleKey} /> : null}
            {request.tooLarge ? <p className="chat-muted">Request exceeds the review limit.</p> : null}
            {actions}
          </div>
        </DialogShell>
      ) : null}
    </section>
  );
}

function BashCheck({ ruleKey }: { ruleKey: RuleKey }) {
  const [checked, setChecked] = useState(() => readRules(ruleKey).claudeBash);
  const [failure, setFailure] = useState('');
  return (
    <label className="settings-check">
      <input
        type="checkbox"
        checked={checked}
        onChange={(event) => {
          try {
            saveMode(ruleKey, event.target.checked ? 'bash' : 'ask', 'claude');
            setChecked(event.target.checked);
          } catch {
            setFailure('Could not save this chat’s Bash approval on this device.');
          }
        }}
      />
      Always allow sandboxed Bash from the next Claude Code turn in this chat. Other tools keep their approval rules.
      Decide the current request below.
      {failure ? <span role="alert"> {failure}</span> : null}
    </label>
  );
}

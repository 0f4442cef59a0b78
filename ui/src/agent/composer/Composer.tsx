// The message form of a chat (or of the agent pane without a chat): draft, attachments, workflow or
// skill, program, model and approval mode, readiness, Send and Stop.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { invoke } from '../../bridge/bridge';
import { errorText } from '../../lib/errors';
import type { LibraryItem } from '../../library/schema';
import { fire, windowEvents } from '../../registers/window-events';
import { useDeviceSettings } from '../../device-settings/device-settings';
import type { ChatSession } from '../sessions/schema';
import { isFolderProject } from '../sessions/session-store';
import { turnRunner, useFollowing } from '../turns/runner';
import type { ChatItem } from '../turns/turn-runner';
import { choiceLabel, filterChoices, mentionAt, sameChoice, type Choice, type Mention } from '../workflows/choices';
import { SkillList, useInstalledSkills } from '../workflows/SkillPicker';
import { isWorkflowKey, workflowKeys } from '../workflows/workflows';
import { clearApprovals, readRules, saveMode, type AccessMode, type ChatRules, type RuleKey } from './chat-rules';
import { draftKey, pickLimit, readDraftText, screenshotLimit, withIds } from './drafts';
import { FilePicker } from './FilePicker';
import { ModelMenu } from './ModelMenu';
import { chosenMode, chosenModel, chosenProgram, readinessMessage, sentMode } from './models';
import { readiness, useReadiness } from './readiness-store';
import { useDraft } from './use-draft';
import { useDismiss } from '../../lib/use-dismiss';

export type Placement = 'focus' | 'select' | 'background';
export type ComposerTarget =
  | { kind: 'new'; project: string; onCreated: (item: ChatItem, placement: Placement) => void }
  | { kind: 'existing'; item: ChatItem; session: ChatSession | null };

type Props = {
  target: ComposerTarget;
  items: readonly LibraryItem[];
  paths: Readonly<Record<string, string>>;
  root: string | null;
  capture: { id: string; title: string } | null;
  desktop: boolean;
  focusRequest?: number;
};

function useRules(key: RuleKey | null): ChatRules | null {
  const [rules, setRules] = useState(() => (key ? readRules(key) : null));
  const id = key ? JSON.stringify(key) : '';
  useEffect(() => {
    const parsed: RuleKey | null = id ? JSON.parse(id) : null;
    const reload = () => setRules(parsed ? readRules(parsed) : null);
    reload();
    window.addEventListener(windowEvents.chatRules, reload);
    window.addEventListener('storage', reload);
    return () => {
      window.removeEventListener(windowEvents.chatRules, reload);
      window.removeEventListener('storage', reload);
    };
  }, [id]);
  return rules;
}

export function Composer({ target, items, paths, root, capture, desktop, focusRequest }: Props) {
  const project = target.kind === 'new' ? target.project : target.item.project;
  const session = target.kind === 'existing' ? target.session : null;
  const key = draftKey(target.kind === 'new' ? { kind: 'new', project } : { kind: 'existing', id: target.item.id });
  const { text, options, changeText, changeOptions } = useDraft(key);
  const { settings } = useDeviceSettings();
  const folder = isFolderProject(project);
  const checksReadiness = desktop && folder;
  const ready = useReadiness(checksReadiness);
  const ruleKey: RuleKey | null =
    target.kind === 'existing' && folder && root ? { root, project, session: target.item.id } : null;
  const rules = useRules(ruleKey);
  const [sending, setSending] = useState<string | null>(null);
  const [failure, setFailure] = useState('');
  // Send was pressed while the program cannot take a turn: the readiness line says why, as an alert.
  const [refused, setRefused] = useState(false);
  const [picking, setPicking] = useState(false);
  const [mention, setMention] = useState<Mention | null>(null);
  const [skillsOpen, setSkillsOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [stopped, setStopped] = useState<string | null>(null);
  const [capturing, setCapturing] = useState(false);
  const form = useRef<HTMLFormElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const skillPart = useRef<HTMLDivElement>(null);
  const skillButton = useRef<HTMLButtonElement>(null);
  const fileButton = useRef<HTMLButtonElement>(null);

  const program = chosenProgram(options.provider, session?.provider, settings.agent, ready);
  const model = chosenModel(options, session, program, settings.agent);
  const mode = chosenMode(
    options.access,
    session,
    rules ?? { full: false, claudeBash: false, commands: [] },
    program,
    settings.agent,
  );
  const workflow = options.skill;
  const captureAttached =
    capture !== null && workflow !== 'infrastructure' && !(options.omitCapture && !options.ids.includes(capture.id));
  const readinessText = checksReadiness ? readinessMessage(ready, program) : '';
  const pendingTurn = session?.pending ?? sending ?? undefined;
  const following = useFollowing(pendingTurn);
  const running = pendingTurn !== undefined && (following || session?.projectRun === true);
  const picked = options.ids.filter((id) => id !== capture?.id);
  const pickerOpen = skillsOpen || mention !== null;
  useDismiss(pickerOpen, [skillPart, skillButton, area], () => {
    setMention(null);
    setSkillsOpen(false);
  });
  const installed = useInstalledSkills(pickerOpen, project, program, desktop);
  const choices = filterChoices([...workflowKeys, ...installed.skills], mention?.query ?? '');

  useEffect(() => {
    if (focusRequest) area.current?.focus();
  }, [focusRequest]);

  // The text area grows with its text up to 96 px.
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(element.scrollHeight, 96)}px`;
  }, [text]);

  useEffect(() => {
    if (!desktop || options.screenshots.length === 0) return;
    const check = () =>
      invoke('list_screenshots', {})
        .then((reply) => {
          const known = new Set(Array.isArray(reply) ? reply.map((shot: { id?: unknown }) => shot.id) : []);
          if (options.screenshots.some((shot) => !known.has(shot.id)))
            changeOptions((now) => ({ ...now, screenshots: now.screenshots.filter((shot) => known.has(shot.id)) }));
        })
        .catch(() => undefined);
    void check();
    window.addEventListener(windowEvents.screenshotsChanged, check);
    return () => window.removeEventListener(windowEvents.screenshotsChanged, check);
  }, [desktop, options.screenshots, changeOptions]);

  const choose = (choice: Choice) => {
    if (mention) {
      const end = mention.start + 1 + mention.query.length;
      changeText(text.slice(0, mention.start) + text.slice(end));
      requestAnimationFrame(() => area.current?.setSelectionRange(mention.start, mention.start));
    }
    changeOptions({ skill: sameChoice(choice, options.skill) ? null : choice });
    setMention(null);
    setSkillsOpen(false);
  };

  const chooseProgram = (next: typeof program) => {
    changeOptions((now) => ({
      ...now,
      provider: next,
      model: null,
      skill: now.skill && !isWorkflowKey(now.skill) && now.skill.provider !== next ? null : now.skill,
    }));
  };

  const chooseMode = (next: AccessMode) => {
    changeOptions({ access: next });
    if (ruleKey) {
      try {
        saveMode(ruleKey, next, program);
      } catch {
        setFailure('Could not save this chat’s approval mode on this device.');
      }
    }
  };

  const send = async () => {
    const trimmed = text.trim();
    const message = trimmed || (workflow ? `Use ${choiceLabel(workflow)}.` : '');
    if (!message && options.screenshots.length === 0) return;
    if (readinessText) {
      setRefused(true);
      return;
    }
    if (!desktop || (target.kind === 'new' && !project) || session?.pending || capturing || sending) return;
    const turnId = crypto.randomUUID();
    setSending(turnId);
    setFailure('');
    const sentOptions = options;
    try {
      if (sentOptions.screenshots.length) {
        const listed = await invoke('list_screenshots', {});
        const known = new Set(Array.isArray(listed) ? listed.map((shot: { id?: unknown }) => shot.id) : []);
        if (sentOptions.screenshots.some((shot) => !known.has(shot.id))) {
          changeOptions((now) => ({ ...now, screenshots: now.screenshots.filter((shot) => known.has(shot.id)) }));
          throw 'An attached screenshot was removed from the cache. Review the message and send again.';
        }
      }
      await turnRunner.startTurn({
        turnId,
        destination: target.kind === 'new' ? { project } : { item: target.item },
        text: message,
        items,
        picked,
        snapshot: captureAttached ? capture : null,
        screenshots: sentOptions.screenshots,
        choice: workflow,
        provider: program,
        model,
        access: sentMode(mode, program),
        onAccepted: (item) => {
          // Text typed while the turn was starting stays.
          const cleared = readDraftText(key) === text;
          if (cleared) changeText('');
          changeOptions((now) => {
            const next = { ...now };
            next.screenshots = now.screenshots.filter(
              (shot) => !sentOptions.screenshots.some((sent) => sent.id === shot.id),
            );
            next.ids = now.ids.filter((id) => !sentOptions.ids.includes(id));
            if (cleared && now.omitCapture === sentOptions.omitCapture) next.omitCapture = false;
            if (sameChoice(now.skill, sentOptions.skill)) next.skill = null;
            if (
              target.kind === 'existing' &&
              now.provider === sentOptions.provider &&
              now.model === sentOptions.model
            ) {
              next.provider = null;
              next.model = null;
            }
            if (now.access === sentOptions.access && (target.kind === 'existing' || mode === 'full' || mode === 'bash'))
              next.access = null;
            return next;
          });
          if (target.kind === 'new') {
            const placement: Placement = form.current?.contains(document.activeElement)
              ? 'focus'
              : form.current?.isConnected
                ? 'select'
                : 'background';
            target.onCreated(item, placement);
          }
        },
      });
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setSending((now) => (now === turnId ? null : now));
    }
  };

  const stop = () => {
    if (!pendingTurn || stopped === pendingTurn) return;
    setStopped(pendingTurn);
    invoke(folder ? 'stop_project_turn' : 'stop_chat_turn', { turnId: pendingTurn })
      .then((reply) => {
        if (!reply) setStopped(null);
      })
      .catch((error: unknown) => {
        setStopped(null);
        setFailure(errorText(error));
      });
  };

  const captureScreenshot = () => {
    setCapturing(true);
    invoke('capture_screenshot', {})
      .then((shot) => {
        const taken = shot as { id?: string; name?: string } | null;
        if (taken?.id && taken.name) {
          changeOptions((now) => ({ ...now, screenshots: [...now.screenshots, { id: taken.id!, name: taken.name! }] }));
          fire(windowEvents.screenshotsChanged, taken.id);
        }
      })
      .catch((error: unknown) => setFailure(errorText(error)))
      .finally(() => setCapturing(false));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing || event.metaKey || event.ctrlKey || event.altKey) return;
    if (pickerOpen && !event.shiftKey) {
      if (event.key === 'Escape') {
        event.preventDefault();
        setMention(null);
        setSkillsOpen(false);
        return;
      }
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        if (choices.length)
          setHighlight((now) => (now + (event.key === 'ArrowDown' ? 1 : -1) + choices.length) % choices.length);
        return;
      }
      const choice = choices[highlight];
      if (event.key === 'Enter' && (choice || (installed.loading && mention?.query))) {
        event.preventDefault();
        if (choice) choose(choice);
        return;
      }
    }
    if (event.key === '@' && options.ids.length < pickLimit) {
      const caret = event.currentTarget.selectionStart;
      if (caret === 0 || /\s/.test(text[caret - 1] ?? '')) {
        event.preventDefault();
        setPicking(true);
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
    }
  };

  const onChange = (value: string, caret: number) => {
    changeText(value);
    const found = mentionAt(value, caret);
    setMention(found);
    setHighlight(0);
  };

  const placeholder =
    workflow === 'infrastructure'
      ? 'Choose records to review…'
      : captureAttached
        ? 'Ask about this snapshot…'
        : 'Message the agent…';
  const shownFailure = target.kind === 'existing' && failure === session?.error ? '' : failure;
  const pickedItems = picked
    .map((id) => items.find((item) => item.id === id))
    .filter((item): item is LibraryItem => item !== undefined);
  const savedApprovals = ruleKey && rules && !session?.pending && (rules.claudeBash || rules.commands.length > 0);

  return (
    <form ref={form} className="chat-composer" onSubmit={(event) => (event.preventDefault(), void send())}>
      <div className="chat-chips" aria-label="Attached">
        {captureAttached && capture ? (
          <span className="chat-chip">
            {capture.title}
            <button
              type="button"
              aria-label={`Remove ${capture.title}`}
              onClick={() =>
                changeOptions((now) =>
                  withIds(
                    now.ids.includes(capture.id) ? now : { ...now, ids: [...now.ids, capture.id] },
                    now.ids.filter((id) => id !== capture.id),
                    capture.id,
                  ),
                )
              }
            >
              ×
            </button>
          </span>
        ) : null}
        {pickedItems.map((item) => (
          <span key={item.id} className="chat-chip">
            {item.title}
            <button
              type="button"
              aria-label={`Remove ${item.title}`}
              onClick={() =>
                changeOptions((now) =>
                  withIds(
                    now,
                    now.ids.filter((id) => id !== item.id),
                    capture?.id ?? null,
                  ),
                )
              }
            >
              ×
            </button>
          </span>
        ))}
        {options.screenshots.map((shot) => (
          <ScreenshotChip
            key={shot.id}
            shot={shot}
            onRemove={() =>
              changeOptions((now) => ({ ...now, screenshots: now.screenshots.filter((entry) => entry.id !== shot.id) }))
            }
          />
        ))}
        {workflow ? (
          <span className="chat-chip">
            {choiceLabel(workflow)}
            <button
              type="button"
              aria-label={`Remove ${choiceLabel(workflow)}`}
              onClick={() => changeOptions({ skill: null })}
            >
              ×
            </button>
          </span>
        ) : null}
      </div>
      <textarea
        ref={area}
        aria-label="Message"
        className="chat-input"
        rows={1}
        style={{ maxHeight: 96 }}
        placeholder={placeholder}
        value={text}
        onChange={(event) => onChange(event.target.value, event.target.selectionStart)}
        onKeyDown={onKeyDown}
      />
      {pickerOpen ? (
        <div ref={skillPart} className="chat-popup-anchor">
          <SkillList choices={choices} highlight={highlight} chosen={workflow} state={installed} onChoose={choose} />
        </div>
      ) : null}
      {picking ? (
        <FilePicker
          opener={fileButton}
          items={items.filter((item) => item.project === project)}
          paths={paths}
          picked={options.ids}
          onCancel={() => setPicking(false)}
          onApply={(ids) => {
            changeOptions((now) => withIds(now, ids, capture?.id ?? null));
            setPicking(false);
            area.current?.focus();
          }}
        />
      ) : null}
      <div className="chat-composer-bar">
        <button ref={fileButton} type="button" className="bar-button" onClick={() => setPicking(!picking)}>
          Choose files
        </button>
        {options.ids.length ? (
          <span className="chat-muted">{options.ids.length === 1 ? '1 file' : `${options.ids.length} files`}</span>
        ) : null}
        <button
          ref={skillButton}
          type="button"
          className="bar-button"
          title="Choose skill (/ or $)"
          onClick={() => setSkillsOpen(!skillsOpen)}
        >
          Choose skill
        </button>
        {desktop ? (
          <button
            type="button"
            className="bar-button"
            disabled={capturing || options.screenshots.length >= screenshotLimit}
            title={options.screenshots.length >= screenshotLimit ? '4 screenshots attached' : 'Capture screenshot'}
            onClick={captureScreenshot}
          >
            Screenshot
          </button>
        ) : null}
        <ModelMenu
          provider={program}
          model={model}
          onProgram={chooseProgram}
          onModel={(next) => changeOptions({ provider: program, model: next })}
          mode={folder ? mode : undefined}
          onMode={folder ? chooseMode : undefined}
          codexAccount={desktop}
        />
        {running ? (
          <button type="button" className="bar-button chat-send" disabled={stopped === pendingTurn} onClick={stop}>
            Stop the turn
          </button>
        ) : (
          <button
            type="submit"
            className="bar-button chat-send"
            disabled={!desktop || sending !== null}
            title={desktop ? 'Send' : 'Sending requires the desktop app'}
          >
            Send
          </button>
        )}
      </div>
      {savedApprovals && ruleKey ? (
        <p className="chat-muted">
          {rules.claudeBash ? 'Allow sandboxed Bash · Claude Code' : 'Saved command approvals'}
          {rules.commands.length ? ` · ${rules.commands.length}` : ''}{' '}
          <button
            type="button"
            className="bar-button"
            onClick={() => {
              try {
                clearApprovals(ruleKey);
                if (options.access === 'bash') changeOptions({ access: null });
              } catch {
                setFailure('Could not clear this chat’s saved command approvals.');
              }
            }}
          >
            Clear approvals
          </button>
        </p>
      ) : null}
      {readinessText ? (
        <p className="chat-readiness" role={refused ? 'alert' : 'status'}>
          {refused ? `Not sent. ${readinessText}` : readinessText}
          {ready ? (
            <>
              {' '}
              <button type="button" className="bar-button" onClick={() => fire(windowEvents.agentSettings)}>
                Agent settings
              </button>
              <button type="button" className="bar-button" onClick={() => readiness.checkAgain()}>
                Check again
              </button>
            </>
          ) : null}
        </p>
      ) : null}
      {target.kind === 'new' && !project ? (
        <p className="chat-muted">Create or open a project to start a session.</p>
      ) : null}
      {shownFailure ? (
        <p className="chat-failure" role="alert">
          {shownFailure}
        </p>
      ) : null}
    </form>
  );
}

function ScreenshotChip({ shot, onRemove }: { shot: { id: string; name: string }; onRemove?: () => void }) {
  const [preview, setPreview] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    invoke('screenshot_preview', { id: shot.id })
      .then(
        (reply) =>
          live && setPreview(typeof reply === 'string' && reply.startsWith('data:image/png;base64,') ? reply : null),
      )
      .catch(() => live && setPreview(null));
    return () => {
      live = false;
    };
  }, [shot.id]);
  return (
    <span className="chat-chip" title={preview === null ? 'Image unavailable in this device’s cache' : shot.name}>
      {preview ? <img src={preview} alt="" className="chat-chip-image" /> : null}
      {preview === null ? `${shot.name} · unavailable` : shot.name}
      {onRemove ? (
        <button type="button" aria-label={`Remove ${shot.name}`} onClick={onRemove}>
          ×
        </button>
      ) : null}
    </span>
  );
}

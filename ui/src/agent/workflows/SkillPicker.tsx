// The skill picker: the three workflows, then the skills installed for the chat's project and
// program, read each time the picker opens.
import { useEffect, useRef, useState } from 'react';
import { z } from 'zod';
import { invoke } from '../../bridge/bridge';
import { checkReply } from '../../lib/replies';
import { usePopupInPane } from '../../lib/use-popup-in-pane';
import type { Provider } from '../sessions/schema';
import { isFolderProject } from '../sessions/session-store';
import { choiceLabel, sameChoice, skillRow, type Choice, type InstalledSkill } from './choices';
import { isWorkflowKey } from './workflows';

export type InstalledSkills = { skills: InstalledSkill[]; loading: boolean; failed: boolean };

export function useInstalledSkills(
  open: boolean,
  project: string,
  provider: Provider,
  desktop: boolean,
): InstalledSkills {
  const [state, setState] = useState<InstalledSkills>({ skills: [], loading: false, failed: false });
  useEffect(() => {
    if (!open || !desktop || !isFolderProject(project)) {
      setState({ skills: [], loading: false, failed: false });
      return;
    }
    let live = true;
    setState({ skills: [], loading: true, failed: false });
    invoke('list_local_skills', { project, provider })
      .then((reply) => {
        const rows = checkReply('list_local_skills', z.array(skillRow), reply);
        if (live)
          setState({ skills: rows.map((row) => ({ ...row, project, provider })), loading: false, failed: false });
      })
      .catch(() => live && setState({ skills: [], loading: false, failed: true }));
    return () => {
      live = false;
    };
  }, [open, project, provider, desktop]);
  return state;
}

type Props = {
  choices: readonly Choice[];
  highlight: number;
  chosen: Choice | null;
  state: InstalledSkills;
  onChoose: (choice: Choice) => void;
};

export function SkillList({ choices, highlight, chosen, state, onChoose }: Props) {
  const popup = useRef<HTMLDivElement>(null);
  usePopupInPane(popup);
  return (
    <div ref={popup} className="popover-popup chat-skill-picker" role="listbox" aria-label="Choose skill">
      {choices.map((choice, index) => (
        <div
          key={isWorkflowKey(choice) ? choice : `${choice.id}:${choice.name}`}
          role="option"
          aria-selected={index === highlight}
          data-chosen={sameChoice(choice, chosen) ? 'true' : undefined}
          className={`chat-skill-row${index === highlight ? ' chat-highlight' : ''}`}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onChoose(choice)}
        >
          <span>{choiceLabel(choice)}</span>
          <span className="chat-muted">{isWorkflowKey(choice) ? 'Project workflow' : choice.source}</span>
        </div>
      ))}
      {state.loading ? <p className="chat-muted">Reading installed skills…</p> : null}
      {state.failed ? <p role="alert">Could not read installed skills.</p> : null}
      {!state.loading && choices.length === 0 ? <p className="chat-muted">No matching skills.</p> : null}
    </div>
  );
}

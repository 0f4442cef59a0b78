// What a message can carry as standing instructions: a built-in workflow or an installed skill of
// the chat's project and program, with the picker's mention, filter and ordering rules.
import { z } from 'zod';
import { builtInWorkflows, isWorkflowKey, type WorkflowKey } from './workflows';

export const skillRow = z.object({
  id: z.string().max(512),
  name: z.string().min(1).max(160),
  source: z.string().max(512),
});

export const installedSkill = skillRow.extend({ project: z.string(), provider: z.enum(['codex', 'claude']) });
export type InstalledSkill = z.output<typeof installedSkill>;

export type Choice = WorkflowKey | InstalledSkill;

export function choiceLabel(choice: Choice): string {
  return isWorkflowKey(choice) ? builtInWorkflows.find((workflow) => workflow.key === choice)!.label : choice.name;
}

export function sameChoice(a: Choice | null | undefined, b: Choice | null | undefined): boolean {
  if (!a || !b) return false;
  if (isWorkflowKey(a) || isWorkflowKey(b)) return a === b;
  return a.id === b.id && a.provider === b.provider && a.project === b.project && a.name === b.name;
}

// "/" or "$" after the start or white space, then nothing or a letter, "_" or "-" and name characters.
const mentionPattern = /(?:^|\s)([/$])((?:[\p{L}_-][\p{L}\p{N}_.:-]*)?)$/u;

export type Mention = { start: number; query: string };

// The mention that ends at the caret, when the caret is at the end of the text or before white space.
export function mentionAt(text: string, caret: number): Mention | null {
  const after = text.slice(caret, caret + 1);
  if (after !== '' && !/\s/u.test(after)) return null;
  const match = mentionPattern.exec(text.slice(0, caret));
  if (!match) return null;
  return { start: caret - match[1].length - match[2].length, query: match[2] };
}

// Every word of the query occurs in the choice's text; exact label (or key) matches come first.
export function filterChoices(choices: readonly Choice[], query: string): Choice[] {
  const words = query.toLowerCase().split(/\s+/u).filter(Boolean);
  const haystack = (choice: Choice) =>
    (isWorkflowKey(choice) ? `${choice} ${choiceLabel(choice)}` : `${choice.name} ${choice.source}`).toLowerCase();
  const matching = choices.filter((choice) => words.every((word) => haystack(choice).includes(word)));
  const wanted = query.trim().toLowerCase();
  const exact = (choice: Choice) =>
    choiceLabel(choice).toLowerCase() === wanted || (isWorkflowKey(choice) && choice === wanted);
  return [...matching.filter(exact), ...matching.filter((choice) => !exact(choice))];
}

// The reply-checking rule: a reply whose fields the page reads is parsed against its schema first,
// and a reply that fails is an error like any other, never rendered.
import type { z } from 'zod';

export function describeIssues(issues: readonly z.core.$ZodIssue[]): string {
  return issues
    .slice(0, 3)
    .map((issue) => (issue.path.length ? `${issue.path.join('.')}: ${issue.message}` : issue.message))
    .join('; ');
}

// Checks a value; `what` names it in the error ("The reply of library_info").
export function checkValue<S extends z.ZodType>(what: string, schema: S, value: unknown): z.output<S> {
  const result = schema.safeParse(value);
  if (!result.success) throw new Error(`${what} is not valid (${describeIssues(result.error.issues)}).`);
  return result.data;
}

export function checkReply<S extends z.ZodType>(command: string, schema: S, value: unknown): z.output<S> {
  return checkValue(`The reply of ${command}`, schema, value);
}

// Checks a stored browser record; a record that fails gives nothing, so the caller uses its default.
export function checkStored<S extends z.ZodType>(schema: S, value: unknown): z.output<S> | undefined {
  const result = schema.safeParse(value);
  return result.success ? result.data : undefined;
}

export function parseJson(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

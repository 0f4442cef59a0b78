// How a failure reaches the person: a back-end rejection as its own text, a page error as "Error: <message>".

export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return `Error: ${error.message}`;
  return String(error);
}

// For views whose Part shows only the message of a page error.
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : errorText(error);
}

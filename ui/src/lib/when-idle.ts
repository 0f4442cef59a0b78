// Runs work once the page has nothing more pressing to do (or after `longest` ms at the latest); the
// returned function cancels it. Where the browser has no idle callbacks it waits a moment instead.
export function whenIdle(run: () => void, longest = 2000): () => void {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(() => run(), { timeout: longest });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(run, Math.min(longest, 250));
  return () => clearTimeout(id);
}

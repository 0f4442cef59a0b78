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

// Runs work `times` times, each in an idle moment after the last run: what the browser does in the
// background between them (compiling the code the earlier runs made hot) is done by the next. The
// returned function cancels the runs still to come.
export function whenIdleRepeatedly(run: () => void, times: number, longest = 2000): () => void {
  let cancel = () => {};
  const next = (left: number) => {
    cancel = whenIdle(() => {
      run();
      if (left > 1) next(left - 1);
    }, longest);
  };
  if (times > 0) next(times);
  return () => cancel();
}

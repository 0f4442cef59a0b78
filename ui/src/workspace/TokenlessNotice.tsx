// The line a page opened without the program's token shows: it can reach nothing but the built-in
// example, and the person needs to know why and which address to open instead.
export const tokenlessText =
  'This page was opened without the address Ampora printed, so it shows only the built-in example. Open the whole address the program printed, token included.';

export function TokenlessNotice() {
  return (
    <div className="workspace-notice" role="status">
      {tokenlessText}
    </div>
  );
}

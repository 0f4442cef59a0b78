// The excerpt view: why the original is not shown, then the item's saved excerpt.

export function ExcerptView({ reason, body }: { reason: string; body: string }) {
  return (
    <div className="excerpt-view">
      <p className="excerpt-reason">{reason}</p>
      <h4 className="excerpt-heading bar-label">Saved excerpt</h4>
      {body ? <pre className="excerpt-body">{body}</pre> : <p className="excerpt-empty">No saved excerpt.</p>}
    </div>
  );
}

export function ReaderNote({ text }: { text: string }) {
  return (
    <p className="reader-note" role="status">
      {text}
    </p>
  );
}

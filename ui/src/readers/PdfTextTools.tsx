// The text index's controls: its status line, loading retry, and local recognition with progress.
import { indexStatus } from './pdf-text';
import type { TextIndex } from './use-pdf-text-index';

export function PdfTextTools({ index, count }: { index: TextIndex; count: number }) {
  const { state } = index;
  const status = indexStatus(state, count);
  const missing = state.pages.size < count;
  const retry = state.error !== '' || state.failures.size > 0;
  return (
    <div className="pdf-text-tools">
      <span className="pdf-index-status" title={status.title || undefined} role="status">
        {status.text}
      </span>
      {index.loadFailed ? (
        <>
          <span className="reader-alert" role="alert">
            {index.loadFailed}
          </span>
          <button type="button" className="bar-button" onClick={index.retryLoad}>
            Retry loading text
          </button>
        </>
      ) : null}
      {state.running ? (
        <>
          <progress className="pdf-index-progress" max={count} value={state.pages.size + state.failures.size} />
          <button type="button" className="bar-button" onClick={index.cancel}>
            Cancel recognition
          </button>
        </>
      ) : state.ready && missing ? (
        <button type="button" className="bar-button" onClick={index.recognize}>
          {retry ? 'Retry text recognition' : 'Recognize text locally'}
        </button>
      ) : null}
      {state.error ? (
        <span className="reader-alert" role="alert">
          {state.error}
        </span>
      ) : null}
    </div>
  );
}

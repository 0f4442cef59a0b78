// A chart run in the doubly sandboxed frame; each new run builds the documents afresh.
import { useEffect, useState } from 'react';
import { innerDocument, newNonce, outerDocument } from './chart-document';

type Props = { code: string; hourlyJson: string | null; run: number };

type Built = { run: number; document: string | null; failed: boolean };

export function ChartPreview({ code, hourlyJson, run }: Props) {
  const [built, setBuilt] = useState<Built | null>(null);

  useEffect(() => {
    let current = true;
    import('d3-browser-build?raw').then(
      ({ default: d3 }) => {
        if (!current) return;
        const nonce = newNonce();
        setBuilt({ run, document: outerDocument(nonce, innerDocument(nonce, d3, code, hourlyJson)), failed: false });
      },
      () => current && setBuilt({ run, document: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [code, hourlyJson, run]);

  if (!built || built.run !== run) return <p className="visualization-note">Loading D3…</p>;
  if (built.failed || built.document === null) {
    return (
      <p className="visualization-note" role="alert">
        Could not load D3. Choose Run to try again.
      </p>
    );
  }
  return (
    <iframe
      key={run}
      className="visualization-frame"
      title="Visualization preview"
      sandbox="allow-scripts"
      referrerPolicy="no-referrer"
      srcDoc={built.document}
    />
  );
}

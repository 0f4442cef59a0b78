// One page slot of the PDF reader: empty far from the view, else the page drawn on a capped canvas
// with pdf.js's text layer, the recognised-text overlay and the marked match.
import { useEffect, useRef, useState } from 'react';
import { ExcerptView } from './ExcerptView';
import { TextLayer, type PDFDocumentProxy } from './pdf-document';
import { pixelDensity } from './pdf-layout';
import type { Box, PdfLine } from './pdf-text';

type Props = {
  doc: PDFDocumentProxy;
  number: number;
  top: number;
  width: number;
  height: number;
  drawn: boolean;
  failed: boolean;
  recognised: PdfLine[] | null;
  mark: Box | null;
  onRatio: (number: number, ratio: number) => void;
  onFailed: (number: number) => void;
};

export function PdfPage({
  doc,
  number,
  top,
  width,
  height,
  drawn,
  failed,
  recognised,
  mark,
  onRatio,
  onFailed,
}: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const textRef = useRef<HTMLDivElement>(null);
  const [rendering, setRendering] = useState(false);

  useEffect(() => {
    const canvas = canvasRef.current;
    const text = textRef.current;
    if (!drawn || failed || width <= 0 || !canvas || !text) return;
    let live = true;
    let cancelRender: (() => void) | null = null;
    let cancelText: (() => void) | null = null;
    setRendering(true);
    (async () => {
      const page = await doc.getPage(number);
      if (!live) return;
      const base = page.getViewport({ scale: 1 });
      onRatio(number, base.height / base.width);
      const viewport = page.getViewport({ scale: width / base.width });
      const density = pixelDensity(viewport.width, viewport.height, window.devicePixelRatio);
      canvas.width = Math.max(1, Math.floor(viewport.width * density));
      canvas.height = Math.max(1, Math.floor(viewport.height * density));
      canvas.style.width = `${viewport.width}px`;
      canvas.style.height = `${viewport.height}px`;
      const task = page.render({ canvas, viewport, transform: [density, 0, 0, density, 0, 0] });
      cancelRender = () => task.cancel();
      await task.promise;
      if (!live) return;
      text.replaceChildren();
      text.style.setProperty('--scale-factor', String(viewport.scale));
      text.style.setProperty('--total-scale-factor', String(viewport.scale));
      const layer = new TextLayer({ textContentSource: page.streamTextContent(), container: text, viewport });
      cancelText = () => layer.cancel();
      await layer.render();
    })().then(
      () => live && setRendering(false),
      (failure: unknown) => {
        if (!live || (failure instanceof Error && failure.name === 'RenderingCancelledException')) return;
        setRendering(false);
        onFailed(number);
      },
    );
    return () => {
      live = false;
      cancelRender?.();
      cancelText?.();
      text.replaceChildren();
      canvas.width = 0;
      canvas.height = 0;
    };
  }, [doc, number, width, drawn, failed, onRatio, onFailed]);

  return (
    <section className="pdf-page" aria-label={`Page ${number}`} data-page={number} style={{ top, height, width }}>
      {failed ? (
        <ExcerptView reason={`Page ${number} could not be rendered.`} body="" />
      ) : (
        <>
          <canvas ref={canvasRef} className="pdf-canvas" hidden={!drawn} />
          <div ref={textRef} className="textLayer" hidden={!drawn} />
          {drawn && recognised ? <RecognisedText number={number} lines={recognised} /> : null}
          {drawn && mark ? (
            <div
              className="pdf-mark"
              style={{
                left: `${mark[0] * 100}%`,
                top: `${mark[1] * 100}%`,
                width: `${mark[2] * 100}%`,
                height: `${mark[3] * 100}%`,
              }}
            />
          ) : null}
          {drawn && rendering ? <p className="pdf-rendering">Rendering page {number}…</p> : null}
        </>
      )}
    </section>
  );
}

// Recognised lines as invisible, selectable text over the drawing, in a 1000 × 1000 box.
function RecognisedText({ number, lines }: { number: number; lines: PdfLine[] }) {
  return (
    <svg
      className="pdf-recognised"
      viewBox="0 0 1000 1000"
      preserveAspectRatio="none"
      aria-label={`Recognized text on page ${number}`}
    >
      {lines.map((line, index) =>
        line.box[2] > 0 && line.box[3] > 0 ? (
          <text
            key={index}
            x={line.box[0] * 1000}
            y={(line.box[1] + 0.84 * line.box[3]) * 1000}
            fontSize={line.box[3] * 1000}
            textLength={line.box[2] * 1000}
            lengthAdjust="spacingAndGlyphs"
          >
            {line.text}
          </text>
        ) : null,
      )}
    </svg>
  );
}

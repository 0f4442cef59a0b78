// The zoom buttons of a zoomable map: the market board ("board") and the country atlas ("atlas").
import { Minus, Plus, Scan } from 'lucide-react';

export type ZoomTarget = { key: 'board' | 'atlas'; name: string };

export const boardZoomTarget: ZoomTarget = { key: 'board', name: 'market board' };
export const atlasZoomTarget: ZoomTarget = { key: 'atlas', name: 'country atlas' };

type Props = {
  target: ZoomTarget;
  scale: number;
  fitted: boolean;
  zoomOut: () => void;
  zoomIn: () => void;
  actualSize: () => void;
  // The atlas has no Fit button.
  fit?: () => void;
};

export function ZoomControl({ target, scale, fitted, zoomOut, zoomIn, actualSize, fit }: Props) {
  const percent = `${Math.round(scale * 100)}%`;
  const group = `${target.key === 'board' ? 'Board' : 'Atlas'} zoom`;
  return (
    <div className="zoom-control" role="group" aria-label={group}>
      <span className="bar-label">Zoom</span>
      <button type="button" className="bar-icon" aria-label="Zoom out (−)" title="Zoom out (−)" onClick={zoomOut}>
        <Minus size={13} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="bar-button zoom-level"
        title="Reset zoom to 100%"
        aria-label={`Show ${target.key} at actual size`}
        aria-description={`Current zoom ${percent}`}
        onClick={actualSize}
      >
        {percent}
      </button>
      <button type="button" className="bar-icon" aria-label="Zoom in (+)" title="Zoom in (+)" onClick={zoomIn}>
        <Plus size={13} aria-hidden="true" />
      </button>
      {fit ? (
        <button
          type="button"
          className="bar-button"
          aria-label={`Fit ${target.name}`}
          title={`Fit ${target.name} (0)`}
          aria-pressed={fitted}
          onClick={fit}
        >
          <Scan size={13} aria-hidden="true" /> Fit
        </button>
      ) : null}
    </div>
  );
}

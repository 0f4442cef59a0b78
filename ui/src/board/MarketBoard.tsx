// The market board: a schematic map of the bidding zones for one board day, with search, region
// filter, zoom and pan, the scale legend, the key and the daily summary.
import { canvasViewMinimum } from '../layout/use-canvas-minimum';
import { useEffect, useEffectEvent, useMemo, useRef } from 'react';
import { LocateFixed } from 'lucide-react';
import type { MarketBoard as Board } from '../energy/schema';
import { storageKeys } from '../registers/storage-keys';
import { boardModel } from './board-model';
import { noMatchText, shownItems } from './board-search';
import { BoardFooter, BoardKey, BoardLegend } from './BoardLegend';
import { BoardSvg } from './BoardSvg';
import { previewed, type Channels, type Highlight } from './channels';
import { boardHeight, boardWidth, frameByCode, fullBounds, tileByCode, type Rect } from './layout';
import { relatedItems, type BoardSelection } from './selection';
import { useBoardView } from './use-board-view';
import { boardZoomTarget, ZoomControl } from './ZoomControl';
import './board.css';

type Props = {
  board: Board;
  channels: Channels;
  highlight: Highlight;
  selection: BoardSelection | null;
  onSelect: (selection: BoardSelection) => void;
  query: string;
  // The region filter's countries, or null for every region.
  countryCodes: readonly string[] | null;
};

function selectionBox(selection: BoardSelection | null, routeOf: (id: string) => string | null): Rect | null {
  if (!selection) return null;
  if (selection.kind === 'zone') return tileByCode.get(selection.id) ?? null;
  if (selection.kind === 'country') return frameByCode.get(selection.id) ?? null;
  const [from, to] = (routeOf(selection.id) ?? '').split('--');
  const a = tileByCode.get(from);
  const b = tileByCode.get(to);
  if (!a || !b) return null;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    width: Math.max(a.x + a.width, b.x + b.width) - x,
    height: Math.max(a.y + a.height, b.y + b.height) - y,
  };
}

function overlaps(one: Rect, two: Rect): boolean {
  return (
    one.x < two.x + two.width && two.x < one.x + one.width && one.y < two.y + two.height && two.y < one.y + one.height
  );
}

export function MarketBoard({ board, channels, highlight, selection, onSelect, query, countryCodes }: Props) {
  const model = useMemo(() => boardModel(board), [board]);
  const regionKey = countryCodes ? countryCodes.join(',') : null;
  const shown = useMemo(
    () => shownItems(query, regionKey === null ? null : regionKey.split(',').filter(Boolean)),
    [query, regionKey],
  );
  const bounds = shown?.bounds ?? fullBounds;
  const viewportRef = useRef<HTMLDivElement>(null);
  const view = useBoardView(viewportRef, storageKeys.boardZoom, bounds);
  // The drawing is kept across pan and zoom, which only move it.
  const drawn = useMemo(() => previewed(channels, highlight), [channels, highlight]);
  const routeOf = (id: string) => model.routeOfBorder.get(id) ?? null;
  const related = useMemo(
    () => relatedItems(selection, (id) => model.routeOfBorder.get(id) ?? null),
    [selection, model],
  );
  const box = selectionBox(selection, routeOf);
  const { centreOn, viewport } = view;

  // New bounds (search, region) centre the view: on the selection when it lies within them, on DE-LU
  // at full bounds with a stored zoom, or on the bounds' centre, so a search always shows its match.
  const boundsKey = `${bounds.x},${bounds.y},${bounds.width},${bounds.height}`;
  const boxRef = useRef(box);
  boxRef.current = box;
  const centreOnBounds = useEffectEvent(() => {
    const selected = boxRef.current;
    if (selected && overlaps(selected, bounds)) centreOn(selected);
    else if (bounds === fullBounds && view.mode !== 'auto') centreOn(tileByCode.get('DE-LU')!);
    else centreOn(bounds);
  });
  useEffect(() => centreOnBounds(), [boundsKey, centreOn]);

  // A selection cut off by the viewport brings the view to it.
  const selectionKey = selection ? `${selection.kind}:${selection.id}` : '';
  const { reveal } = view;
  useEffect(() => {
    if (boxRef.current) reveal(boxRef.current);
  }, [selectionKey, viewport.width, viewport.height, reveal]);

  return (
    <div className="market-board">
      <div className="board-toolbar ev-toolbar">
        <ZoomControl
          target={boardZoomTarget}
          scale={view.scale}
          fitted={view.isFitted}
          zoomOut={() => view.zoomBy(1 / 1.2)}
          zoomIn={() => view.zoomBy(1.2)}
          actualSize={view.actualSize}
          fit={view.fitView}
        />
        {box ? (
          <button
            type="button"
            className="bar-icon"
            aria-label="Locate selected item"
            title="Locate selected item"
            onClick={() => centreOn(box)}
          >
            <LocateFixed size={13} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      <div
        className="board-viewport"
        ref={viewportRef}
        data-view-minimum={canvasViewMinimum}
        tabIndex={0}
        onKeyDown={view.onKeyDown}
        aria-label={`Market board · ${board.day}`}
        role="region"
      >
        {shown ? (
          <svg className="board-svg" width={viewport.width} height={viewport.height} data-scale={view.scale.toFixed(3)}>
            <g transform={`translate(${view.x} ${view.y}) scale(${view.scale})`}>
              <rect x={0} y={0} width={boardWidth} height={boardHeight} className="board-ground" />
              <BoardSvg
                model={model}
                drawn={drawn}
                shown={shown}
                selection={selection}
                related={related}
                onSelect={onSelect}
              />
            </g>
          </svg>
        ) : (
          <p className="board-empty" role="status">
            {noMatchText}
          </p>
        )}
      </div>
      {drawn.colour !== 'none' ? (
        <BoardLegend
          kind={drawn.colour}
          scale={drawn.colour === 'price' ? model.scales.price : model.scales.renewables}
          day={board.day}
        />
      ) : null}
      <BoardKey board={board} drawn={drawn} spreadScale={model.scales.spread} />
      <BoardFooter board={board} spread={drawn.spread} />
    </div>
  );
}

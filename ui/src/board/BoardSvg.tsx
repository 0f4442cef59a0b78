// The board's drawing: country frames, border routes with their labels and traces, and zone tiles.
// Tiles, frames and borders take the focus and select with Enter or a click.
import { memo, useId, useState, type KeyboardEvent } from 'react';
import type { BoardCell } from '../energy/schema';
import { fuelGroups } from '../energy/vocabulary';
import {
  borderLabelText,
  cellText,
  codeSqueezed,
  flowSense,
  flowText,
  hourTag,
  nameFits,
  shortCode,
  usable,
  zoneLabelText,
} from './board-text';
import { routeFlow, type BoardModel, type RouteBorder } from './board-model';
import type { Shown } from './board-search';
import { bandOf, noColour, type Bands } from './colour-bands';
import type { Channels } from './channels';
import { boardHeight, boardWidth, frames, tiles, type Direction, type Frame, type Tile } from './layout';
import { selectKey, type BoardSelection, type Related } from './selection';

type Drawn = Channels & { arrows: boolean };

type Props = {
  model: BoardModel;
  drawn: Drawn;
  shown: Shown;
  selection: BoardSelection | null;
  related: Related | null;
  onSelect: (selection: BoardSelection) => void;
};

const angles: Record<Direction, number> = { right: 0, down: 90, left: 180, up: 270 };

function selectable(
  selection: BoardSelection,
  onSelect: (selection: BoardSelection) => void,
  label: string,
  selected: boolean,
) {
  return {
    'data-select': selectKey(selection),
    tabIndex: 0,
    role: 'button',
    'aria-label': label,
    'aria-pressed': selected,
    onClick: () => onSelect(selection),
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      onSelect(selection);
    },
  };
}

function Superscript({ cell }: { cell: BoardCell | undefined }) {
  const tag = hourTag(cell);
  return tag ? (
    <tspan className="board-hour" dy={-4} fontSize={8}>
      {tag}
    </tspan>
  ) : null;
}

function FuelBar({ tile, zone }: { tile: Tile; zone: NonNullable<ReturnType<BoardModel['zones']['get']>> }) {
  const total = zone.fuelMix.reduce((sum, entry) => sum + entry.value, 0);
  if (total <= 0) return null;
  const width = tile.width - 16;
  let x = tile.x + 8;
  return (
    <g className="board-mix" aria-hidden="true">
      {fuelGroups.map((group) => {
        const value = zone.fuelMix
          .filter((entry) => entry.fuel === group.key)
          .reduce((sum, entry) => sum + entry.value, 0);
        if (value <= 0) return null;
        const part = (value / total) * width;
        const rect = (
          <rect key={group.key} x={x} y={tile.y + tile.height - 17} width={part} height={6} fill={group.colour} />
        );
        x += part;
        return rect;
      })}
    </g>
  );
}

function ZoneTile({
  tile,
  model,
  drawn,
  selected,
  related,
  hatch,
  onSelect,
}: {
  tile: Tile;
  model: BoardModel;
  drawn: Drawn;
  selected: boolean;
  related: boolean;
  hatch: string;
  onSelect: Props['onSelect'];
}) {
  const zone = model.zones.get(tile.code);
  const label = zone?.label && zone.label !== zone.code ? zone.label : tile.label;
  const colourCell = drawn.colour === 'renewables' ? zone?.renewableShare : zone?.price;
  const scale: Bands | null =
    drawn.colour === 'price' ? model.scales.price : drawn.colour === 'renewables' ? model.scales.renewables : null;
  const band = scale && usable(colourCell) ? bandOf(scale, colourCell.value) : null;
  const fill = band?.swatch.fill ?? noColour;
  const ink = band?.swatch.text ?? '#e6e6e6';
  const value =
    scale && !band
      ? '–'
      : drawn.colour === 'renewables'
        ? usable(zone?.renewableShare)
          ? `${Math.round(zone.renewableShare.value)}%`
          : '–'
        : cellText(zone?.price);
  const code = shortCode(tile.code);
  const squeezed = codeSqueezed(code, tile.width, value);
  const emptyCell = { value: null, state: 'missing' as const, period: '', source: '' };
  const text = zone
    ? zoneLabelText(zone, tile.code, label)
    : zoneLabelText(
        { price: emptyCell, demand: emptyCell, generation: emptyCell, renewableShare: emptyCell },
        tile.code,
        label,
      );
  const rows = [
    drawn.demand ? (['DEM', zone?.demand] as const) : null,
    drawn.generation ? (['GEN', zone?.generation] as const) : null,
  ].filter((row) => row !== null);
  return (
    <g
      className={`board-tile${selected ? ' is-selected' : ''}${related ? ' is-related' : ''}`}
      {...selectable({ kind: 'zone', id: tile.code }, onSelect, text, selected)}
    >
      <rect
        x={tile.x}
        y={tile.y}
        width={tile.width}
        height={tile.height}
        rx={3}
        fill={fill}
        className="board-tile-box"
      />
      {scale && !band ? (
        <rect x={tile.x} y={tile.y} width={tile.width} height={tile.height} rx={3} fill={`url(#${hatch})`} />
      ) : null}
      <text
        x={tile.x + 8}
        y={tile.y + 16}
        fill={ink}
        className="board-code"
        {...(squeezed
          ? { textLength: Math.max(12, tile.width - 20 - 8.4 * value.length), lengthAdjust: 'spacingAndGlyphs' }
          : {})}
      >
        {code}
      </text>
      <text x={tile.x + tile.width - 8} y={tile.y + 16} fill={ink} textAnchor="end" className="board-value">
        {value}
      </text>
      {rows.map(([name, cell], index) => (
        <text key={name} x={tile.x + 8} y={tile.y + 32 + index * 15} fill={ink} className="board-row">
          {name} {cellText(cell)}
          <Superscript cell={cell} />
        </text>
      ))}
      {drawn.mix && zone ? <FuelBar tile={tile} zone={zone} /> : null}
    </g>
  );
}

function CountryFrame({
  frame,
  model,
  drawn,
  selected,
  related,
  onSelect,
}: {
  frame: Frame;
  model: BoardModel;
  drawn: Drawn;
  selected: boolean;
  related: boolean;
  onSelect: Props['onSelect'];
}) {
  const country = model.countries.get(frame.code);
  const gas = drawn.gas ? (usable(country?.gasFill) ? `gas ${Math.round(country.gasFill.value)}%` : 'gas –') : '';
  const showName = nameFits(frame.header.width, gas, frame.name);
  const label = `${frame.code}, ${frame.name}, ${frame.kind === 'no-market' ? 'no market data' : 'country'}${gas ? `. ${usable(country?.gasFill) ? `Gas storage fill ${Math.round(country.gasFill.value)} percent` : 'Gas storage fill not reported'}` : ''}`;
  return (
    <g
      className={`board-frame is-${frame.kind}${selected ? ' is-selected' : ''}${related ? ' is-related' : ''}`}
      {...selectable({ kind: 'country', id: frame.code }, onSelect, label, selected)}
    >
      <rect x={frame.x} y={frame.y} width={frame.width} height={frame.height} rx={4} className="board-frame-box" />
      <rect
        x={frame.header.x}
        y={frame.header.y}
        width={frame.header.width}
        height={frame.header.height}
        rx={4}
        className="board-frame-header"
      />
      <text x={frame.header.x + 6} y={frame.header.y + 13} className="board-frame-title">
        {frame.code}
        {showName ? ` ${frame.name}` : ''}
      </text>
      {gas ? (
        <text
          x={frame.header.x + frame.header.width - 6}
          y={frame.header.y + 13}
          textAnchor="end"
          className="board-frame-gas"
        >
          {gas}
        </text>
      ) : null}
      {frame.kind === 'no-market' ? (
        <text
          x={frame.x + frame.width / 2}
          y={frame.y + frame.height / 2 + 12}
          textAnchor="middle"
          className="board-frame-note"
        >
          no market data
        </text>
      ) : null}
    </g>
  );
}

function GroupOutline({ frame }: { frame: Frame }) {
  const boxes = frame.zones.map((zone) => tiles.find((tile) => tile.code === zone)!);
  const x = Math.min(...boxes.map((box) => box.x)) - 3;
  const y = Math.min(...boxes.map((box) => box.y)) - 3;
  const right = Math.max(...boxes.map((box) => box.x + box.width)) + 3;
  const bottom = Math.max(...boxes.map((box) => box.y + box.height)) + 3;
  return <rect x={x} y={y} width={right - x} height={bottom - y} rx={4} className="board-group" aria-hidden="true" />;
}

function lineOf(entry: RouteBorder, model: BoardModel, drawn: Drawn, selected: boolean) {
  const flow = routeFlow(entry);
  const width = drawn.flows && flow !== null ? 1.5 + 1.1 * Math.min(Math.abs(flow), 5) : 1;
  const spread = usable(entry.border.spread) ? bandOf(model.scales.spread, Math.abs(entry.border.spread.value)) : null;
  const colour = drawn.spread && spread && !selected ? spread.swatch.fill : undefined;
  return { flow, width, colour, spread };
}

function BorderLine({
  entry,
  model,
  drawn,
  selected,
  dimmed,
}: {
  entry: RouteBorder;
  model: BoardModel;
  drawn: Drawn;
  selected: boolean;
  dimmed: boolean;
}) {
  const { width, colour } = lineOf(entry, model, drawn, selected);
  return (
    <path
      d={entry.route.path}
      className={`board-route${selected ? ' is-selected' : ''}${dimmed ? ' is-dimmed' : ''}`}
      strokeWidth={width}
      style={colour ? { stroke: colour } : undefined}
    />
  );
}

function BorderTrace({
  entry,
  model,
  drawn,
  selected,
  maskId,
}: {
  entry: RouteBorder;
  model: BoardModel;
  drawn: Drawn;
  selected: boolean;
  maskId: string;
}) {
  const { flow, width, colour } = lineOf(entry, model, drawn, selected);
  const sense = flowSense(flow);
  const { label, start, end } = entry.route;
  return (
    <g className="board-trace" aria-hidden="true">
      <mask id={maskId} maskUnits="userSpaceOnUse" x={0} y={0} width={boardWidth} height={boardHeight}>
        <rect x={0} y={0} width={boardWidth} height={boardHeight} fill="#fff" />
        <rect x={label.x - 26} y={label.y - 8} width={52} height={16} fill="#000" />
      </mask>
      <g mask={`url(#${maskId})`}>
        <path d={entry.route.path} className="board-trace-halo" strokeWidth={width + 8} />
        <path
          d={entry.route.path}
          className="board-trace-line"
          strokeWidth={width}
          style={colour ? { stroke: colour } : undefined}
        />
        {drawn.flows && (sense === 'forward' || sense === 'backward') ? (
          <path
            d={entry.route.path}
            className={`board-trace-flow${sense === 'backward' ? ' is-reversed' : ''}`}
            strokeWidth={Math.max(1.5, width - 1)}
          />
        ) : null}
        <circle cx={start.x} cy={start.y} r={3} className="board-trace-end" />
        <circle cx={end.x} cy={end.y} r={3} className="board-trace-end" />
      </g>
    </g>
  );
}

function BorderLabel({
  entry,
  model,
  drawn,
  selected,
  onSelect,
  onHover,
}: {
  entry: RouteBorder;
  model: BoardModel;
  drawn: Drawn;
  selected: boolean;
  onSelect: Props['onSelect'];
  onHover: (id: string | null) => void;
}) {
  const { flow, spread } = lineOf(entry, model, drawn, false);
  const sense = flowSense(flow);
  const { label, direction } = entry.route;
  const tag = drawn.flows ? hourTag(entry.border.flow) : null;
  const text = drawn.flows
    ? flowText(flow)
    : drawn.spread && usable(entry.border.spread)
      ? `Δ${Math.abs(entry.border.spread.value).toFixed(0)}`
      : '–';
  const arrow = drawn.flows && drawn.arrows && (sense === 'forward' || sense === 'backward');
  const angle = angles[direction] + (sense === 'backward' ? 180 : 0);
  const hover = () => onHover(entry.route.id);
  const leave = () => onHover(null);
  return (
    <g
      className={`board-border${selected ? ' is-selected' : ''}`}
      {...selectable({ kind: 'border', id: entry.border.id }, onSelect, borderLabelText(entry.border), selected)}
      onPointerEnter={hover}
      onPointerLeave={leave}
      onFocus={hover}
      onBlur={leave}
    >
      <rect x={label.x - 26} y={label.y - 8} width={52} height={16} rx={3} className="board-border-box" />
      {drawn.flows && drawn.spread && spread ? (
        <rect x={label.x - 26} y={label.y - 8} width={3} height={16} fill={spread.swatch.fill} />
      ) : null}
      {arrow ? (
        <path
          d="M-4 -3.5L3 0L-4 3.5Z"
          transform={`translate(${label.x - 17} ${label.y}) rotate(${angle})`}
          className="board-arrow"
          data-direction={angle % 360}
        />
      ) : null}
      <text x={label.x + (arrow ? 4 : 0)} y={label.y + 3.5} textAnchor="middle" className="board-border-text">
        {text}
        {tag ? (
          <tspan dy={-3} fontSize={7}>
            {tag}
          </tspan>
        ) : null}
      </text>
    </g>
  );
}

function BoardSvgBody({ model, drawn, shown, selection, related, onSelect }: Props) {
  const ids = useId().replace(/:/g, '');
  const hatch = `board-hatch-${ids}`;
  const [hovered, setHovered] = useState<string | null>(null);
  const selectedRoute = selection?.kind === 'border' ? (model.routeOfBorder.get(selection.id) ?? null) : null;
  const linesOn = drawn.flows || drawn.spread;
  const visible = model.borders.filter(
    (entry) => shown.routes.has(entry.route.id) && (linesOn || entry.route.id === selectedRoute),
  );
  const traced = visible.filter((entry) => entry.route.id === selectedRoute || entry.route.id === hovered);
  const isSelected = (kind: BoardSelection['kind'], id: string) => selection?.kind === kind && selection.id === id;
  return (
    <>
      <defs>
        <pattern id={hatch} width={6} height={6} patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
          <line x1={0} y1={0} x2={0} y2={6} className="board-hatch-line" />
        </pattern>
      </defs>
      {frames
        .filter((frame) => shown.countries.has(frame.code))
        .map((frame) => (
          <CountryFrame
            key={frame.code}
            frame={frame}
            model={model}
            drawn={drawn}
            selected={isSelected('country', frame.code)}
            related={related?.countries.has(frame.code) ?? false}
            onSelect={onSelect}
          />
        ))}
      {frames
        .filter((frame) => frame.kind === 'market' && frame.zones.length > 1 && shown.countries.has(frame.code))
        .map((frame) => (
          <GroupOutline key={frame.code} frame={frame} />
        ))}
      <g className="board-routes">
        {visible.map((entry) => (
          <BorderLine
            key={entry.route.id}
            entry={entry}
            model={model}
            drawn={drawn}
            selected={entry.route.id === selectedRoute}
            dimmed={related !== null && !related.routes.has(entry.route.id)}
          />
        ))}
      </g>
      {traced.map((entry) => (
        <BorderTrace
          key={entry.route.id}
          entry={entry}
          model={model}
          drawn={drawn}
          selected={entry.route.id === selectedRoute}
          maskId={`${hatch}-${entry.route.id}`}
        />
      ))}
      {tiles
        .filter((tile) => shown.zones.has(tile.code))
        .map((tile) => (
          <ZoneTile
            key={tile.code}
            tile={tile}
            model={model}
            drawn={drawn}
            selected={isSelected('zone', tile.code)}
            related={related?.zones.has(tile.code) ?? false}
            hatch={hatch}
            onSelect={onSelect}
          />
        ))}
      {visible.map((entry) => (
        <BorderLabel
          key={entry.route.id}
          entry={entry}
          model={model}
          drawn={drawn}
          selected={entry.route.id === selectedRoute}
          onSelect={onSelect}
          onHover={setHovered}
        />
      ))}
    </>
  );
}

export const BoardSvg = memo(BoardSvgBody);

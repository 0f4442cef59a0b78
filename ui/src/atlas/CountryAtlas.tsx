// The Map Grid's country atlas: one tile per country for the chosen layer, on the geographic grid or
// ranked, with the colour scale, the source and demand notes, and the ranked list of reported values.
import { canvasViewMinimum } from '../layout/use-canvas-minimum';
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { motion, useReducedMotion } from 'motion/react';
import type { Country, EnergySnapshot } from '../energy/schema';
import { atlasZoomTarget, ZoomControl } from '../board/ZoomControl';
import {
  atlasScale,
  rankedTiles,
  rankLabel,
  sourceLine,
  tileOf,
  tilePlaces,
  type Arrangement,
  type AtlasTile,
} from './atlas-model';
import { barOf, binColour, binText, type AtlasScale } from './atlas-scale';
import { demandText } from './demand';
import { layerOf } from '../canvas/layers';
import { useOutlines } from '../inventory/outlines';
import type { Outlines } from '../inventory/outlines-build';
import { sparklineOf } from './sparkline';
import { useAtlasZoom } from './use-atlas-zoom';
import './atlas.css';
import { britishNumber } from '../lib/number-formats';

type Props = {
  // The canvas's layer and region selects.
  filters: ReactNode;
  countries: readonly Country[];
  layer: string;
  selected: string | null;
  select: (code: string) => void;
  snapshot: EnergySnapshot;
};

const spring = { type: 'spring', stiffness: 340, damping: 35 } as const;
const oneDecimal = (value: number) => britishNumber(value, { maximumFractionDigits: 1 });

function Spark({ week }: { week: (number | null)[] }) {
  if (week.every((value) => value === null)) return null;
  const { lines, dots } = sparklineOf(week);
  return (
    <svg className="atlas-spark" viewBox="0 0 64 15" aria-hidden="true">
      {lines.map((path) => (
        <path key={path} d={path} />
      ))}
      {dots.map(([x, y]) => (
        <circle key={`${x}`} cx={x} cy={y} r={1.4} />
      ))}
    </svg>
  );
}

function Bar({ value, scale }: { value: number; scale: AtlasScale }) {
  const { start, width } = barOf(value, scale);
  return (
    <span className="atlas-bar" aria-hidden="true">
      <span style={{ left: `${start * 100}%`, width: `${width * 100}%` }} />
    </span>
  );
}

function Footer({
  snapshot,
  layer,
  tiles,
  scale,
}: {
  snapshot: EnergySnapshot;
  layer: string;
  tiles: AtlasTile[];
  scale: AtlasScale | null;
}) {
  const accent = layerOf(layer).colour;
  const weekly = layer === 'weeklyGeneration';
  const missing = tiles.filter((tile) => !tile.metric);
  const national = tiles.some((tile) => tile.metric?.national);
  const hasSource = snapshot.sources.some((source) => source.key === layerOf(layer).source);
  return (
    <footer className="atlas-footer">
      {scale ? (
        <div className="atlas-scale" aria-label="Colour scale">
          <span>{oneDecimal(scale.min)}</span>
          {[0, 1, 2, 3, 4].map((bin) => (
            <span key={bin} className="atlas-swatch" style={{ background: binColour(accent, bin) }} />
          ))}
          <span>
            {oneDecimal(scale.max)} {scale.unit}
          </span>
          {missing.length ? <span className="atlas-none">{weekly ? 'No weekly total' : 'No reading'}</span> : null}
        </div>
      ) : null}
      {hasSource ? (
        <p>
          {sourceLine(
            snapshot,
            layer,
            tiles.map((tile) => tile.country),
          )}
        </p>
      ) : null}
      {layer === 'demand' ? (
        <>
          <p>
            Atlas values are national daily energy (GWh). Board values are mean power by bidding zone (GW).
            {national ? ' Includes complete supplemental national readings.' : ''}
          </p>
          {missing.length ? (
            <details>
              <summary>Countries without a national total ({missing.length})</summary>
              <ul>
                {missing.map((tile) => (
                  <li
                    key={tile.country.code}
                  >{`${tile.country.name} · ${demandText(snapshot, tile.country.code, false)}`}</li>
                ))}
              </ul>
            </details>
          ) : null}
        </>
      ) : null}
      {weekly ? (
        <p>
          {hasSource
            ? 'Each chart has its own scale. A total needs seven complete days.'
            : 'Refresh the snapshot to get daily generation readings.'}
        </p>
      ) : null}
      {tiles.some((tile) => tile.mark === '*') ? <p>* Incomplete or unknown load-zone coverage</p> : null}
      {tiles.some((tile) => tile.mark === '≈') ? <p>≈ Estimated</p> : null}
    </footer>
  );
}

function RankedList({
  tiles,
  all,
  scale,
  outlines,
  select,
  selected,
}: {
  tiles: AtlasTile[];
  all: number;
  scale: AtlasScale | null;
  outlines: Outlines | null;
  select: (code: string) => void;
  selected: string | null;
}) {
  const ranked = rankedTiles(tiles);
  const reported = ranked.filter((tile) => tile.metric).length;
  return (
    <section className="atlas-ranked" aria-label="Countries ranked by reported value">
      <h4 className="bar-label">Countries ranked by reported value</h4>
      <div className="atlas-rank-head" aria-hidden="true">
        <span>Rank</span>
        <span>{`Country ${reported}/${all}`}</span>
        <span>{scale?.unit ?? ''}</span>
      </div>
      <ol>
        {ranked.map((tile, at) => {
          const icon = outlines?.icons[tile.country.code];
          return (
            <li key={tile.country.code}>
              <button
                type="button"
                className="atlas-rank-row"
                aria-label={rankLabel(at + 1, tile)}
                aria-pressed={selected === tile.country.code}
                onClick={() => select(tile.country.code)}
              >
                <span className="atlas-rank">{at + 1}</span>
                <span className="atlas-rank-name">
                  {icon ? (
                    <svg className="atlas-icon" viewBox={icon.viewBox} aria-hidden="true">
                      <path d={icon.path} />
                    </svg>
                  ) : (
                    <span className="atlas-icon" />
                  )}
                  {tile.country.name}
                </span>
                {tile.metric && scale ? (
                  <Bar value={tile.metric.value} scale={scale} />
                ) : (
                  <span className="atlas-bar" />
                )}
                <span className="atlas-rank-value">
                  {tile.metric ? `${oneDecimal(tile.metric.value)}${tile.mark}` : '—'}
                </span>
              </button>
            </li>
          );
        })}
      </ol>
    </section>
  );
}

export function CountryAtlas({ filters, countries, layer, selected, select, snapshot }: Props) {
  const [arrangement, setArrangement] = useState<Arrangement>('geography');
  const reduced = useReducedMotion();
  const viewport = useRef<HTMLDivElement>(null);
  const zoom = useAtlasZoom(viewport);
  const outlines = useOutlines();
  const scale = useMemo(() => atlasScale(snapshot, layer), [snapshot, layer]);
  const tiles = useMemo(
    () => countries.map((country) => tileOf(snapshot, country, layer, scale)),
    [countries, snapshot, layer, scale],
  );
  const places = tilePlaces(tiles, arrangement);
  const accent = layerOf(layer).colour;
  return (
    <div className="country-atlas">
      <div className="atlas-controls ev-toolbar">
        {filters}
        <div className="board-display" role="radiogroup" aria-label="Atlas arrangement">
          {(['geography', 'ranked'] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={arrangement === value}
              className={`bar-button${arrangement === value ? ' is-active' : ''}`}
              onClick={() => setArrangement(value)}
            >
              {value === 'geography' ? 'Geography' : 'Ranked'}
            </button>
          ))}
        </div>
        <ZoomControl
          target={atlasZoomTarget}
          scale={zoom.scale}
          fitted={false}
          zoomOut={zoom.zoomOut}
          zoomIn={zoom.zoomIn}
          actualSize={zoom.actualSize}
        />
      </div>
      {!tiles.length ? (
        <p className="canvas-message" role="status">
          No countries match these filters.
        </p>
      ) : (
        <div className="atlas-body">
          <div
            className="atlas-viewport"
            ref={viewport}
            data-view-minimum={canvasViewMinimum}
            tabIndex={0}
            onKeyDown={zoom.onKeyDown}
            aria-label="Country atlas"
          >
            <div className="atlas-grid" style={{ zoom: zoom.scale }}>
              {tiles.map((tile) => {
                const [column, row] = places.get(tile.country.code) ?? [1, 1];
                const background = tile.bin === null ? undefined : binColour(accent, tile.bin);
                return (
                  <motion.button
                    key={tile.country.code}
                    type="button"
                    layout={reduced ? false : 'position'}
                    transition={spring}
                    className="atlas-tile"
                    data-select={`country:${tile.country.code}`}
                    aria-pressed={selected === tile.country.code}
                    aria-label={tile.label}
                    title={tile.label}
                    style={{
                      gridColumn: column,
                      gridRow: row,
                      background,
                      color: tile.bin === null ? undefined : binText(tile.bin),
                    }}
                    onClick={() => select(tile.country.code)}
                  >
                    <span className="atlas-code">{tile.country.code}</span>
                    <span className="atlas-value">
                      {tile.text}
                      {tile.mark}
                    </span>
                    {tile.week ? <Spark week={tile.week} /> : null}
                  </motion.button>
                );
              })}
            </div>
          </div>
          <RankedList
            tiles={tiles}
            all={snapshot.countries.length}
            scale={scale}
            outlines={outlines}
            select={select}
            selected={selected}
          />
        </div>
      )}
      <Footer snapshot={snapshot} layer={layer} tiles={tiles} scale={scale} />
    </div>
  );
}

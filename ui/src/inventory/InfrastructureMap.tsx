// The "Infrastructure Map" view: every asset as a point (or, sized by capacity, as grouped circles) on
// the fixed equal-area map of Europe, with its layers, country filter and navigation, and the paged
// asset table below.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent,
} from 'react';
import { useOutlines } from './outlines';
import { useDeviceSettings } from '../device-settings/device-settings';
import { assetSearchText, filterAssets, queryWords } from './asset-rows';
import { AssetTable } from './AssetTable';
import { assetSummary } from './asset-summary';
import type { EditionsState } from './inventory-state';
import {
  clampZoom,
  europe,
  fitCamera,
  mapScale,
  maxZoom,
  minZoom,
  pointAt,
  surfaceMinimum,
  surfaceShare,
  surfaceSpace,
  tableMinimum,
  dividerHeight,
  wheelFactor,
  zoomAbout,
  type Camera,
} from './camera';
import { groupByCapacity, groupRadius, mwText, type Group } from './capacity-groups';
import { markerLayers } from './marker-layers';
import { MarkerCanvas } from './MarkerCanvas';
import { CapacityKey, PhaseLegend } from './MapKeys';
import {
  capacityText,
  closedLayer,
  closedYear,
  countryName,
  kindColours,
  kindNames,
  kindShortLabels,
  layerColour,
  layerOf,
  phaseColours,
  phaseOf,
} from './kinds';
import { AssetPoints, graticulePath, labelPlaces, project } from './projection';
import { assetKinds, type Asset, type AssetKind } from './schema';
import './inventory.css';

type Props = {
  assets: readonly Asset[];
  editions: EditionsState;
  editedIds: ReadonlySet<string>;
  query: string;
  selectedId: string | null;
  selectAsset: (id: string) => void;
  clearSelection: () => void;
  // Told how many assets the filters leave shown, null while they leave out none, so the heading can say so.
  onShown?: (count: number | null) => void;
};

type Hover = { asset: Asset } | { group: Group };

const graticule = graticulePath();
const labels = labelPlaces.map(([code, lon, lat]) => ({ code, point: project(lon, lat) }));

type Size = { width: number; height: number; measured: boolean };

// Measured before the first paint, so that the map is not first drawn at a guessed size. `after` holds
// the measurement back until what its size depends on is known, and measures again when that changes.
function useSize<T extends Element>(
  after: { ready: boolean; key?: unknown } = { ready: true },
): [React.RefObject<T | null>, Size] {
  const ref = useRef<T>(null);
  const [size, setSize] = useState<Size>({ width: 600, height: 400, measured: false });
  const measure = useCallback((width: number, height: number) => {
    if (width > 0 && height > 0)
      setSize((now) =>
        now.measured && now.width === width && now.height === height ? now : { width, height, measured: true },
      );
  }, []);
  const { ready, key } = after;
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !ready) return;
    const { width, height } = element.getBoundingClientRect();
    measure(width, height);
  }, [measure, ready, key]);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const observer = new ResizeObserver(([entry]) => measure(entry.contentRect.width, entry.contentRect.height));
    observer.observe(element);
    return () => observer.disconnect();
  }, [measure]);
  return [ref, size];
}

function groupLabel(group: Group): string {
  const phase = group.layer.startsWith('phase:') ? group.layer.slice(6) : null;
  if (group.layer === closedLayer) return `${group.members.length} closed plants`;
  return `${group.members.length} ${phase ? `offshore wind · ${phase}` : kindNames[group.layer as AssetKind]}`;
}

function groupCountries(group: Group): string {
  const codes = [...new Set(group.members.map((asset) => asset.country))];
  return `${mwText(group.mw)} · ${codes.slice(0, 4).join(', ')}${codes.length > 4 ? ' …' : ''}`;
}

function assetReadout(asset: Asset): string {
  const status = phaseOf(asset) || asset.kind === 'planning' || closedYear(asset) !== null ? `${asset.status} · ` : '';
  return `${asset.country} · ${status}${capacityText(asset)}`;
}

function largestMember(group: Group): Asset {
  return group.members.reduce((best, asset) =>
    (asset.capacity?.value ?? 0) > (best.capacity?.value ?? 0) ? asset : best,
  );
}

export function InfrastructureMap(props: Props) {
  const { assets, editions, editedIds, query, selectedId, selectAsset, clearSelection, onShown } = props;
  const rows = useDeviceSettings().settings.assetRows;
  const outlines = useOutlines();
  const [camera, setCamera] = useState<Camera>(europe);
  const [kinds, setKinds] = useState<ReadonlySet<AssetKind>>(() => new Set(assetKinds));
  const [country, setCountry] = useState('');
  const [bySize, setBySize] = useState(false);
  const [showLabels, setShowLabels] = useState(true);
  const [emphasis, setEmphasis] = useState<AssetKind | null>(null);
  const [hover, setHover] = useState<Hover | null>(null);
  const [share, setShare] = useState(50);
  const [rootRef, rootSize] = useSize<HTMLDivElement>();
  const bounds = surfaceShare(share, rootSize.height);
  // The surface's height is its share of the root's, so it is measured once the root's is known: the
  // dots are drawn once, at the size they show at.
  const [surfaceRef, size] = useSize<HTMLDivElement>({ ready: rootSize.measured, key: bounds.share });
  const drag = useRef<{ x: number; y: number; camera: Camera; moved: boolean; id: number } | null>(null);
  const scale = mapScale(camera.zoom, size.width, size.height);

  const [points] = useState(() => new AssetPoints());
  const words = useMemo(() => queryWords(query), [query]);
  // Search texts are made once a query needs them, not for the first paint.
  const searching = words.length > 0;
  const searchTexts = useMemo(
    () => (searching ? new Map(assets.map((asset) => [asset.id, assetSearchText(asset)])) : new Map<string, string>()),
    [assets, searching],
  );
  const { countries } = assetSummary(assets);
  const matching = useMemo(
    () => filterAssets(assets, searchTexts, { words, country, kinds: new Set(assetKinds) }),
    [assets, searchTexts, words, country],
  );
  const visible = useMemo(
    () => filterAssets(matching, searchTexts, { words: [], country: '', kinds }),
    [matching, searchTexts, kinds],
  );
  useEffect(() => onShown?.(visible === assets ? null : visible.length), [visible, assets, onShown]);
  useEffect(() => () => onShown?.(null), [onShown]);
  const { kindCounts } = assetSummary(matching);
  const selected = selectedId ? (visible.find((asset) => asset.id === selectedId) ?? null) : null;

  // A kind turned off takes a selected asset of that kind with it.
  useEffect(() => {
    if (selectedId && !selected && assets.some((asset) => asset.id === selectedId && !kinds.has(asset.kind)))
      clearSelection();
  }, [kinds, selectedId, selected, assets, clearSelection]);

  const groups = useMemo(
    () => (bySize ? groupByCapacity(visible, points, scale) : []),
    [bySize, visible, points, scale],
  );
  const largest = groups.reduce((most, group) => Math.max(most, group.mw), 0);
  const grouped = useMemo(() => new Set(groups.flatMap((group) => group.members.map((asset) => asset.id))), [groups]);

  const markers = useMemo(() => markerLayers(visible, grouped), [visible, grouped]);
  const markerStyle = useCallback(
    (layer: string) => ({
      colour: layerColour(layer),
      opacity:
        emphasis && !layer.startsWith(emphasis) && !(emphasis === 'generation' && layer.startsWith('phase:')) ? 0.2 : 1,
    }),
    [emphasis],
  );

  // Counted from the dots of every visible asset, which the inventory made ahead of the first paint.
  const layerSizes = useMemo(
    () => new Map(markerLayers(visible).map((layer) => [layer.layer, layer.points.length / 2])),
    [visible],
  );
  const phases = Object.keys(phaseColours)
    .filter((phase) => layerSizes.has(`phase:${phase}`))
    .map((phase) => [phase, layerSizes.get(`phase:${phase}`)!] as const);
  const closedCount = layerSizes.get(closedLayer) ?? 0;

  const view = {
    x: camera.x - size.width / 2 / scale,
    y: camera.y - size.height / 2 / scale,
    w: size.width / scale,
    h: size.height / scale,
  };
  const viewBox = `${view.x} ${view.y} ${view.w} ${view.h}`;
  const groupsInView = groups.filter((group) => {
    const r = groupRadius(group.mw, largest) / scale;
    return (
      group.x + r >= view.x && group.x - r <= view.x + view.w && group.y + r >= view.y && group.y - r <= view.y + view.h
    );
  });
  const planningGroupShown = groupsInView.some((group) => group.layer === 'planning');

  const moveTo = useCallback(
    (asset: Asset, least: number) => {
      const [x, y] = points.get(asset);
      setCamera((now) => ({ x, y, zoom: Math.max(now.zoom, least) }));
    },
    [points],
  );
  // One function for every render, so that the table is not rendered again when only the map changed
  // (as when the map's size is first measured, before the first paint).
  const selectRow = useCallback(
    (asset: Asset) => {
      selectAsset(asset.id);
      moveTo(asset, 3);
    },
    [selectAsset, moveTo],
  );

  const chooseCountry = (code: string) => {
    setCountry(code);
    setCamera(
      code ? fitCamera(assets.filter((asset) => asset.country === code).map((asset) => asset.coordinates)) : europe,
    );
  };

  const surfacePoint = (event: { clientX: number; clientY: number }) => {
    const box = surfaceRef.current!.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top] as const;
  };

  const hitTest = (px: number, py: number): Hover | null => {
    const [mx, my] = pointAt(camera, scale, size.width, size.height, px, py);
    let nearest: Asset | null = null;
    let best = 7 / scale;
    for (const asset of visible) {
      if (grouped.has(asset.id)) continue;
      const [x, y] = points.get(asset);
      const distance = Math.hypot(x - mx, y - my);
      if (distance <= best) {
        best = distance;
        nearest = asset;
      }
    }
    if (nearest) return { asset: nearest };
    const holding = groupsInView
      .filter((group) => Math.hypot(group.x - mx, group.y - my) * scale <= groupRadius(group.mw, largest) + 3)
      .sort((a, b) => a.mw - b.mw)[0];
    if (!holding) return null;
    return holding.members.length === 1 ? { asset: holding.members[0] } : { group: holding };
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    drag.current = { x: event.clientX, y: event.clientY, camera, moved: false, id: event.pointerId };
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const pressed = drag.current;
    if (pressed && pressed.id === event.pointerId) {
      const [dx, dy] = [event.clientX - pressed.x, event.clientY - pressed.y];
      if (!pressed.moved && Math.hypot(dx, dy) > 4) {
        pressed.moved = true;
        event.currentTarget.setPointerCapture(event.pointerId);
      }
      if (pressed.moved) {
        setCamera({ ...pressed.camera, x: pressed.camera.x - dx / scale, y: pressed.camera.y - dy / scale });
        return;
      }
    }
    const [px, py] = surfacePoint(event);
    setHover(hitTest(px, py));
  };

  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const pressed = drag.current;
    drag.current = null;
    if (!pressed || pressed.moved) return;
    const [px, py] = surfacePoint(event);
    const hit = hitTest(px, py);
    if (!hit) clearSelection();
    else if ('asset' in hit) selectAsset(hit.asset.id);
    else if (camera.zoom >= maxZoom) selectAsset(largestMember(hit.group).id);
    else setCamera({ x: hit.group.x, y: hit.group.y, zoom: clampZoom(camera.zoom * 2.5) });
  };

  // The wheel listener must be able to stop the pane from scrolling, so it is not passive.
  const wheelState = useRef({ camera, size });
  wheelState.current = { camera, size };
  useEffect(() => {
    const surface = surfaceRef.current;
    if (!surface) return;
    const onWheel = (event: WheelEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
      event.preventDefault();
      const box = surface.getBoundingClientRect();
      const { size: now } = wheelState.current;
      const factor = wheelFactor(event.deltaY, event.deltaMode, window.innerHeight);
      setCamera((current) =>
        zoomAbout(current, factor, now.width, now.height, event.clientX - box.left, event.clientY - box.top),
      );
    };
    surface.addEventListener('wheel', onWheel, { passive: false });
    return () => surface.removeEventListener('wheel', onWheel);
  }, [surfaceRef]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = 36 / camera.zoom;
    const moves: Record<string, [number, number]> = {
      ArrowLeft: [-step, 0],
      ArrowRight: [step, 0],
      ArrowUp: [0, -step],
      ArrowDown: [0, step],
    };
    if (event.key in moves) {
      const [dx, dy] = moves[event.key];
      setCamera({ ...camera, x: camera.x + dx, y: camera.y + dy });
    } else if (event.key === '+' || event.key === '=') setCamera({ ...camera, zoom: clampZoom(camera.zoom * 1.5) });
    else if (event.key === '-') setCamera({ ...camera, zoom: clampZoom(camera.zoom / 1.5) });
    else if (event.key === 'Escape') clearSelection();
    else return;
    event.preventDefault();
  };

  const toggleKind = (kind: AssetKind) =>
    setKinds((now) => {
      const next = new Set(now);
      if (!next.delete(kind)) next.add(kind);
      return next;
    });

  const marked = hover && 'asset' in hover ? hover.asset : selected;
  const markedPoint = marked ? points.get(marked) : undefined;
  const hoverPoint = hover
    ? 'asset' in hover
      ? points.get(hover.asset)
      : ([hover.group.x, hover.group.y] as [number, number])
    : null;
  const toScreen = ([x, y]: [number, number]) => [(x - view.x) * scale, (y - view.y) * scale];
  const hasPlanning = assetSummary(assets).kindCounts.has('planning');

  const onDivider = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = { ArrowUp: bounds.share - 5, ArrowDown: bounds.share + 5, Home: bounds.min, End: bounds.max }[
      event.key
    ];
    if (next === undefined) return;
    event.preventDefault();
    setShare(Math.min(bounds.max, Math.max(bounds.min, next)));
  };
  const onDividerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.currentTarget.setPointerCapture(event.pointerId);
    const top = rootRef.current!.getBoundingClientRect().top;
    const inner = surfaceSpace(rootSize.height);
    const move = (moved: globalThis.PointerEvent) => setShare(Math.round(((moved.clientY - top) / inner) * 100));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  return (
    <div className="inventory-map">
      <div className="inventory-toolbar ev-toolbar">
        <select
          aria-label="Filter infrastructure by country"
          value={country}
          onChange={(event) => chooseCountry(event.target.value)}
        >
          <option value="">All locations</option>
          {countries.map((code) => (
            <option key={code} value={code}>
              {countryName(code)}
            </option>
          ))}
        </select>
        <div role="group" aria-label="Asset layers" className="inventory-layers">
          {assetKinds
            .filter((kind) => kind !== 'planning' || hasPlanning)
            .map((kind) => {
              const count = kindCounts.get(kind) ?? 0;
              return (
                <button
                  key={kind}
                  type="button"
                  className="bar-button inventory-layer"
                  aria-pressed={kinds.has(kind)}
                  title={editions === 'read' ? `${kindNames[kind]} · ${count} records` : kindNames[kind]}
                  onClick={() => toggleKind(kind)}
                  onPointerEnter={() => setEmphasis(kind)}
                  onPointerLeave={() => setEmphasis(null)}
                  onFocus={() => setEmphasis(kind)}
                  onBlur={() => setEmphasis(null)}
                >
                  <span className="inventory-dot" style={{ background: kindColours[kind] }} aria-hidden="true" />
                  {kindShortLabels[kind]}{' '}
                  {editions === 'read' && <span className="inventory-layer-count">{count}</span>}
                </button>
              );
            })}
        </div>
        <button
          type="button"
          className="bar-button"
          aria-pressed={bySize}
          aria-label="Size by capacity"
          title="Size circles by electrical capacity (MW) and group nearby sites at low zoom"
          onClick={() => setBySize(!bySize)}
        >
          MW
        </button>
      </div>
      <div className="inventory-body" ref={rootRef} data-view-minimum={surfaceMinimum + dividerHeight + tableMinimum}>
        <div className="inventory-surface-wrap" style={{ height: `${bounds.share}%` }}>
          <div
            ref={surfaceRef}
            className="inventory-surface"
            role="application"
            tabIndex={0}
            aria-label="Infrastructure Map"
            aria-description="Facility locations. Use the arrow keys to pan. Select a record in the table for details."
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerLeave={() => setHover(null)}
            // The map handles its own clicks; the canvas must not take them as a click on nothing.
            onClick={(event) => event.stopPropagation()}
            onKeyDown={onKeyDown}
          >
            <svg width={size.width} height={size.height} viewBox={viewBox} aria-hidden="true">
              <path className="inventory-graticule" d={graticule} />
              {outlines?.land.map((shape, index) => (
                <path key={`${shape.code}-${index}`} className="inventory-land" d={shape.path} />
              ))}
              {showLabels
                ? labels.map(({ code, point }) => (
                    <text key={code} className="inventory-label" x={point[0]} y={point[1]} fontSize={9 / scale}>
                      {code}
                    </text>
                  ))
                : null}
            </svg>
            {size.measured ? (
              <MarkerCanvas
                layers={markers}
                view={{ x: view.x, y: view.y, scale }}
                width={size.width}
                height={size.height}
                style={markerStyle}
              />
            ) : null}
            <svg
              className="inventory-overlay"
              width={size.width}
              height={size.height}
              viewBox={viewBox}
              aria-hidden="true"
            >
              {groupsInView.map((group) => (
                <circle
                  key={`${group.layer}-${group.x}-${group.y}`}
                  className="inventory-group"
                  cx={group.x}
                  cy={group.y}
                  r={groupRadius(group.mw, largest) / scale}
                  fill={layerColour(group.layer)}
                />
              ))}
              {markedPoint ? (
                <circle className="inventory-crosshair" cx={markedPoint[0]} cy={markedPoint[1]} r={8 / scale} />
              ) : null}
            </svg>
            {hover && hoverPoint ? (
              <div
                className="inventory-readout"
                role="status"
                style={{ left: toScreen(hoverPoint)[0] + 10, top: toScreen(hoverPoint)[1] + 10 }}
              >
                {'asset' in hover ? (
                  <>
                    <span
                      className="inventory-dot"
                      style={{ background: layerColour(layerOf(hover.asset)) }}
                      aria-hidden="true"
                    />
                    <strong>{hover.asset.name}</strong>
                    <span>{assetReadout(hover.asset)}</span>
                  </>
                ) : (
                  <>
                    <strong>{groupLabel(hover.group)}</strong>
                    <span>{groupCountries(hover.group)}</span>
                  </>
                )}
              </div>
            ) : null}
            <div className="inventory-navigation ev-toolbar" role="group" aria-label="Map navigation">
              <button type="button" className="bar-button" onClick={() => setCamera(europe)}>
                Show Europe
              </button>
              <button
                type="button"
                className="bar-button"
                aria-label="Zoom out"
                disabled={camera.zoom <= minZoom}
                onClick={() => setCamera({ ...camera, zoom: clampZoom(camera.zoom / 1.5) })}
              >
                −
              </button>
              <span className="inventory-zoom" aria-label="Map zoom">
                {Math.round(camera.zoom * 100)}%
              </span>
              <button
                type="button"
                className="bar-button"
                aria-label="Zoom in"
                disabled={camera.zoom >= maxZoom}
                onClick={() => setCamera({ ...camera, zoom: clampZoom(camera.zoom * 1.5) })}
              >
                +
              </button>
              <button
                type="button"
                className="bar-button"
                disabled={!selected}
                onClick={() => selected && moveTo(selected, 5)}
              >
                Locate selected asset
              </button>
              <button
                type="button"
                className="bar-button"
                aria-pressed={showLabels}
                onClick={() => setShowLabels(!showLabels)}
              >
                Show country labels
              </button>
            </div>
            <PhaseLegend phases={phases} closed={closedCount} />
            {bySize && largest > 0 ? <CapacityKey largest={largest} planningShown={planningGroupShown} /> : null}
          </div>
        </div>
        <div
          className="inventory-divider"
          role="separator"
          tabIndex={0}
          aria-label="Resize facility map"
          aria-orientation="horizontal"
          aria-valuenow={bounds.share}
          aria-valuemin={bounds.min}
          aria-valuemax={bounds.max}
          onKeyDown={onDivider}
          onPointerDown={onDividerDown}
        />
        <AssetTable
          assets={visible}
          editions={editions}
          editedIds={editedIds}
          rows={rows}
          query={query}
          selectedId={selected?.id ?? null}
          select={selectRow}
        />
      </div>
    </div>
  );
}

// The "Futures" view: the open capture's EEX trades market by market, as a forward curve or a table,
// compared with an earlier trading day from another saved capture.
import { useEffect, useMemo, useRef, useState } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { parseSnapshotList } from '../energy/catalogue-rows';
import { ExternalLink } from '../energy/ExternalLink';
import { parseWorkspace, type EexTrade, type EnergySnapshot } from '../energy/schema';
import { buildSettings } from '../energy/settings';
import { errorMessage } from '../lib/errors';
import { baselineDays, comparedDay, tradingDay, type Baseline, type BaselineDay, type Comparison } from './baselines';
import { ContractTable } from './ContractTable';
import { dayStart, dayText, defaultMarket, marketOf, marketsOf, marketTrades, shortDayText } from './contracts';
import { ForwardCurve } from './ForwardCurve';

type Props = { snapshot: EnergySnapshot; defaultView?: 'curve' | 'table'; panel?: boolean };

// The earlier trading days this capture can be compared with, reloaded when the open capture changes.
function useBaselineDays(snapshot: EnergySnapshot): { days: BaselineDay[]; failure: string } {
  const [state, setState] = useState<{ days: BaselineDay[]; failure: string }>({ days: [], failure: '' });
  const before = tradingDay(snapshot);
  useEffect(() => {
    if (!desktopMode || !before) {
      setState({ days: [], failure: '' });
      return;
    }
    let live = true;
    invoke('list_energy_snapshots')
      .then(
        (reply) =>
          live &&
          setState({ days: baselineDays(parseSnapshotList('list_energy_snapshots', reply), before), failure: '' }),
      )
      .catch((error: unknown) => live && setState({ days: [], failure: errorMessage(error) }));
    return () => {
      live = false;
    };
  }, [snapshot, before]);
  return state;
}

// The chosen earlier day's trades; opened captures are kept for the panel's life.
function useBaseline(chosen: BaselineDay | null): { baseline: Baseline | null; failure: string } {
  const cache = useRef(new Map<string, EexTrade[]>());
  const [state, setState] = useState<{ baseline: Baseline | null; failure: string }>({ baseline: null, failure: '' });
  useEffect(() => {
    if (!chosen) {
      setState({ baseline: null, failure: '' });
      return;
    }
    const held = cache.current.get(chosen.id);
    if (held) {
      setState({ baseline: { day: chosen.day, capturedAt: chosen.capturedAt, trades: held }, failure: '' });
      return;
    }
    let live = true;
    invoke('open_energy_snapshot', { id: chosen.id })
      .then((reply) => {
        const trades = parseWorkspace(reply, 'The reply of open_energy_snapshot').snapshot.eexTrades ?? [];
        cache.current.set(chosen.id, trades);
        if (live) setState({ baseline: { day: chosen.day, capturedAt: chosen.capturedAt, trades }, failure: '' });
      })
      .catch((error: unknown) => live && setState({ baseline: null, failure: errorMessage(error) }));
    return () => {
      live = false;
    };
  }, [chosen]);
  return state;
}

// Shown when the capture holds no trades and no futures feed ran: the source is off by default.
export const noFuturesSource =
  'This installation has no futures source, so this snapshot has no EEX trades. If a source of EEX trades is configured for your build, turn on “EEX · Gas and power futures” under Data sources in Settings and capture a day.';

export function FuturesPanel({ snapshot, defaultView = 'curve', panel = false }: Props) {
  const trades = useMemo(() => snapshot.eexTrades ?? [], [snapshot]);
  const markets = useMemo(() => marketsOf(trades), [trades]);
  const [picked, setPicked] = useState<string | null>(null);
  const market = picked && markets.includes(picked) ? picked : defaultMarket(markets);
  const [view, setView] = useState(defaultView);
  const [comparison, setComparison] = useState<Comparison>('auto');
  const listed = useBaselineDays(snapshot);
  const chosen = useMemo(() => comparedDay(comparison, listed.days), [comparison, listed.days]);
  const opened = useBaseline(chosen);
  const shown = market ? marketTrades(trades, market) : [];
  const feed = snapshot.feedResults?.find((result) => result.key === 'eex');
  const feedNote =
    feed && (feed.status === 'partial' || (feed.outcome !== undefined && feed.outcome !== 'reported'))
      ? feed.detail
      : '';
  const failure = listed.failure || opened.failure;

  const baseline =
    opened.baseline && market
      ? { ...opened.baseline, trades: opened.baseline.trades.filter((trade) => marketOf(trade.product) === market) }
      : null;
  const baselineEmpty = baseline !== null && baseline.trades.length === 0;
  const shownBaseline = baseline && !baselineEmpty ? { ...baseline, label: dayText(dayStart(baseline.day)) } : null;
  const firstTrade = shown[0]?.tradeTime;

  return (
    <section
      className={panel ? 'futures-panel futures-panel-fill' : 'futures-panel'}
      aria-label="EEX futures market data"
    >
      <header className="futures-header">
        <h3>EEX futures</h3>
        {firstTrade && <span>Trading day · {dayText(dayStart(firstTrade.slice(0, 10)))}</span>}
        <div role="tablist" aria-label="Futures view">
          {(['curve', 'table'] as const).map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={view === key}
              className="bar-button"
              onClick={() => setView(key)}
            >
              {key === 'curve' ? 'Curve' : 'Table'}
            </button>
          ))}
        </div>
        {listed.days.length > 0 && (
          <select
            aria-label="Compare with trading day"
            value={comparison === 'auto' ? (listed.days[0]?.day ?? 'none') : comparison}
            onChange={(event) => setComparison(event.target.value)}
          >
            <option value="none">No comparison</option>
            {listed.days.map((day) => (
              <option key={day.day} value={day.day}>
                {chosen?.day === day.day ? `vs ${shortDayText(day.day)}` : `Compare with ${dayText(dayStart(day.day))}`}
              </option>
            ))}
          </select>
        )}
        {markets.length > 0 && (
          <select aria-label="Futures market" value={market ?? ''} onChange={(event) => setPicked(event.target.value)}>
            {markets.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        )}
      </header>
      {failure && (
        <p className="futures-error" role="alert">
          The comparison day could not be opened. {failure}
        </p>
      )}
      {baselineEmpty && baseline && market && (
        <p className="futures-note">
          The snapshot for {dayText(dayStart(baseline.day))} has no {market} trades.
        </p>
      )}
      {!shown.length || !market ? (
        <p className="futures-empty">{feed?.detail || noFuturesSource}</p>
      ) : (
        <>
          {feedNote && <p className="futures-note">{feedNote}</p>}
          {view === 'curve' ? (
            <ForwardCurve trades={shown} market={market} fill={panel} baseline={shownBaseline} />
          ) : (
            <ContractTable market={market} contracts={shown} baseline={shownBaseline} />
          )}
          <footer className="futures-footer">
            15-minute delay · Order-book trades · Noncommercial use{' '}
            <ExternalLink href={buildSettings.eexDelayedDataUrl} label="Deutsche Börse" />
          </footer>
        </>
      )}
    </section>
  );
}

// The market's trades as a table, every trade including those the curve leaves out.
import type { EexTrade } from '../energy/schema';
import { ExternalLink } from '../energy/ExternalLink';
import { buildSettings } from '../energy/settings';
import { changeSince, type Baseline } from './baselines';
import { dayStart, dayText, tenorLabels, tenorOf, shortDayText } from './contracts';
import { formatTableChange, formatTradePrice } from './numbers';

type Props = { market: string; contracts: EexTrade[]; baseline: Baseline | null };

// The public register's search for one instrument.
export function registerSearchUrl(isin: string): string {
  const url = new URL('/solr/esma_registers_firds/select', buildSettings.instrumentRegisterUrl);
  url.search = new URLSearchParams({ q: isin, rows: '1', wt: 'json' }).toString();
  return url.href;
}

export function ContractTable({ market, contracts, baseline }: Props) {
  return (
    <table className="contract-table" aria-label={`${market} contracts`}>
      <thead>
        <tr>
          <th>Tenor</th>
          <th>Delivery start</th>
          <th>Last reported trade</th>
          {baseline && <th>Change since {shortDayText(baseline.day)}</th>}
          <th>Time (UTC)</th>
          <th>Contract</th>
        </tr>
      </thead>
      <tbody>
        {contracts.map((trade) => {
          const tenor = tenorOf(trade.tenor);
          const change = changeSince(trade, baseline);
          return (
            <tr key={`${trade.isin}-${trade.tradeTime}`}>
              <td>{tenor ? tenorLabels[tenor] : trade.tenor}</td>
              <td>{dayText(dayStart(trade.deliveryStart))}</td>
              <td>
                {formatTradePrice(trade.price)} {trade.unit}
              </td>
              {baseline && <td>{change === null ? '—' : formatTableChange(change)}</td>}
              <td title={trade.tradeTime}>{trade.tradeTime.slice(11, 19)}</td>
              <td>
                <ExternalLink
                  href={registerSearchUrl(trade.isin)}
                  label={trade.isin}
                  title={`${trade.product} · ${trade.settlement} settlement`}
                />
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
